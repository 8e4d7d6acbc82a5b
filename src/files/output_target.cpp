/*
 * Tells whether an output would hit a guarded file or its temporary file, matching by place
 * (folder identity and name) or by file identity, since either alone can be missing.
 */
#include "files/output_target.h"

#include <algorithm>

namespace nopeustesti {

namespace {

template <typename T>
bool among(const std::vector<T>& all, const std::optional<T>& one) {
  // An absent value matches nothing, so an unknown place or identity never counts as guarded.
  return one && std::find(all.begin(), all.end(), *one) != all.end();
}

}  // namespace

std::optional<FilePlace> OutputTarget::place() const {
  if (!folder_identity_) return std::nullopt;
  return FilePlace{*folder_identity_, name_};
}

GuardedMatch GuardedFile::matchOf(const OutputTarget& target) const {
  return matchOf(target.place(), target.identity());
}

GuardedMatch GuardedFile::matchOf(const std::optional<FilePlace>& place,
                                  const std::optional<FileIdentity>& identity) const {
  // Asked first, so a target found in both groups is reported as File.
  if (among(file_places_, place) || among(file_identities_, identity)) return GuardedMatch::File;
  if (among(temporary_places_, place) || among(temporary_identities_, identity)) {
    return GuardedMatch::Temporary;
  }
  return GuardedMatch::None;
}

}  // namespace nopeustesti
