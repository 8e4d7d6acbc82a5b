/*
 * Turns the text of an export into an ExportDocument in one forward pass. ExportWalker asks its
 * JsonCursor for the kind of the next value, then reads the value into its field or skips it. A
 * KeyBook goes along and records the place of the first key given twice, in skipped values too,
 * since skip() is handed the book. Apart from the range of samples, whether the values make sense
 * is left to the caller.
 */
#include "report/export_document.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_set>

#include "report/export_keys.h"

namespace nopeustesti {

namespace {

namespace keys = export_keys;

// The keys of one object, to tell one given twice: a few looked through, many hashed, so that
// an object of a million keys costs no more than its bytes.
class KeySet {
 public:
  void clear() {
    few_.clear();
    many_.clear();
  }
  // False when the key was there already.
  bool insert(const std::string& key) {
    if (!many_.empty()) return many_.insert(key).second;
    for (const std::string& known : few_) {
      if (known == key) return false;
    }
    if (few_.size() < kFew) {
      few_.push_back(key);
      return true;
    }
    // The 17th distinct key brings the change: the 16 known ones are hashed together with it, or a
    // later repeat of one of them would pass as new. From then on a filled many_ tells insert() to
    // hash, until clear().
    many_.insert(few_.begin(), few_.end());
    few_.clear();
    return many_.insert(key).second;
  }

 private:
  static constexpr std::size_t kFew = 16;
  std::vector<std::string> few_;
  std::unordered_set<std::string> many_;
};

// Where the reader is in the file, and the keys of each object open there.
class KeyBook final : public JsonCursor::KeyWatch {
 public:
  void enterItem(std::size_t index) override { path_.push_back({{}, index, false}); }
  // The step holds a view of the key, so the caller's string must stay unchanged until the
  // matching leave().
  void enterMember(std::string_view key) override { path_.push_back({key, 0, true}); }
  void leave() override { path_.pop_back(); }
  void objectStarts() override {
    // The sets are indexed by how many objects are open. Objects that follow each other at one
    // depth share a set, cleared at each start, so sets_ grows no longer than the deepest nesting.
    if (sets_.size() == open_) sets_.emplace_back();
    sets_[open_++].clear();
  }
  void keyMet(const std::string& key) override {
    // The path is still that of the enclosing object, as keyMet() comes before enterMember();
    // placeOf() adds the key itself. A later repeat leaves the first one's place standing.
    if (!sets_[open_ - 1].insert(key) && !given_twice) given_twice = placeOf(key);
  }
  void objectEnds() override { --open_; }

  std::optional<std::string> given_twice;

 private:
  struct Step {
    std::string_view key;
    std::size_t index;
    bool is_key;
  };

  // With the steps phases and 2 open, the key phase gives "phases[2].phase": a dot goes before a
  // key except at the start, and none before an index. A key of the top object is given alone.
  std::string placeOf(const std::string& key) const {
    std::string place;
    for (const Step& step : path_) {
      if (step.is_key) {
        if (!place.empty()) place += '.';
        place += step.key;
      } else {
        place += '[' + std::to_string(step.index) + ']';
      }
    }
    if (!place.empty()) place += '.';
    return place + key;
  }

  std::vector<Step> path_;
  std::vector<KeySet> sets_;
  std::size_t open_ = 0;
};

class ExportWalker {
 public:
  ExportWalker(std::string_view text, std::size_t deepest) : cursor_(text, deepest) {}

  ExportDocument read() {
    ExportDocument document;
    document.kind = cursor_.next();
    if (document.kind == JsonKind::Object) {
      members([&](const std::string& key) { rootMember(key, document); });
    } else {
      // A value of another kind is still gone through, so that a syntax fault in it is thrown
      // rather than hidden behind the wrong kind.
      cursor_.skip(&book_);
    }
    cursor_.finish();
    document.key_given_twice = std::move(book_.given_twice);
    return document;
  }

 private:
  // Runs on_member once per key of the object that comes next. on_member must consume the value,
  // by reading or skipping it, as the cursor then goes straight on to the next key. The step is
  // left before nextKey() overwrites the string that the path views.
  template <typename OnMember>
  void members(OnMember on_member) {
    cursor_.openObject();
    book_.objectStarts();
    std::string key;
    while (cursor_.nextKey(key)) {
      book_.keyMet(key);
      book_.enterMember(key);
      on_member(key);
      book_.leave();
    }
    book_.objectEnds();
  }

  template <typename OnItem>
  void items(OnItem on_item) {
    cursor_.openList();
    for (std::size_t index = 0; cursor_.nextItem(); ++index) {
      book_.enterItem(index);
      on_item();
      book_.leave();
    }
  }

  // The kind of the value here, read as a container of that kind when it is one, else skipped.
  bool opens(JsonKind& kind, JsonKind wanted) {
    // After true the container is not opened yet: the caller does that with members(), items() or
    // openList(). After false the value is already consumed, and its kind is all that is kept.
    kind = cursor_.next();
    if (kind == wanted) return true;
    cursor_.skip(&book_);
    return false;
  }

  void scalar(ExportScalar& into) {
    // A key given twice comes here twice; the reset keeps the first value's text or number from
    // staying beside the second's kind.
    into = {};
    into.kind = cursor_.next();
    switch (into.kind) {
      case JsonKind::Null:
        cursor_.null();
        break;
      case JsonKind::Boolean:
        into.boolean = cursor_.boolean();
        break;
      case JsonKind::Number:
        into.number = cursor_.number();
        break;
      case JsonKind::String:
        cursor_.string(into.text);
        break;
      default:
        cursor_.skip(&book_);
    }
  }

  // Straight into the vector: the cost of a sample is its bytes and one conversion.
  void samples(ExportSamples& into) {
    into = {};
    if (!opens(into.kind, JsonKind::List)) return;
    // A figure's samples are as many as the one before's, the others' of its invocation.
    into.values.reserve(samples_read_);
    cursor_.openList();
    for (std::size_t index = 0; cursor_.nextItem(); ++index) {
      double plain = 0;
      bool whole = false;
      if (cursor_.plainNumber(plain, whole)) {
        into.values.push_back(plain);
        // The negated range counts a NaN as impossible too. The bounds themselves are allowed:
        // 86400000 passes, 86400001 does not.
        if (!(plain >= kShortestSampleMs && plain <= kLongestSampleMs) && !into.first_impossible) {
          into.first_impossible = index;
          into.impossible.kind = JsonKind::Number;
          // As a message shows it: a whole number without its point.
          JsonNumber& number = into.impossible.number;
          number.value = plain;
          // A whole -5 becomes Signed with whole -5 and unsigned_whole 0; a 0 becomes Unsigned
          // with both at 0.
          if (whole) {
            number.form = plain < 0 ? JsonNumber::Form::Signed : JsonNumber::Form::Unsigned;
            number.whole = static_cast<std::int64_t>(plain);
            number.unsigned_whole = plain < 0 ? 0 : static_cast<std::uint64_t>(plain);
          }
        }
        continue;
      }
      const JsonKind kind = cursor_.next();
      if (kind == JsonKind::Number) {
        const JsonNumber number = cursor_.number();
        const double value = number.value;
        into.values.push_back(value);
        const bool possible = value >= kShortestSampleMs && value <= kLongestSampleMs;
        if (!possible && !into.first_impossible) {
          into.first_impossible = index;
          into.impossible.kind = kind;
          into.impossible.number = number;
        }
        continue;
      }
      // The NaN keeps the places right: for [1.5, "x", 2] the values are 1.5, NaN, 2 and
      // first_impossible is 1, so the item at fault can be named by its index.
      into.values.push_back(std::numeric_limits<double>::quiet_NaN());
      if (!into.first_impossible) {
        into.first_impossible = index;
        into.impossible.kind = kind;
      }
      // Numbers need no step on the path, but this item may be an object or hold some, and a key
      // repeated in there is placed by it.
      book_.enterItem(index);
      cursor_.skip(&book_);
      book_.leave();
    }
    // The cap is 1048576 values, 8 MiB of doubles: one huge list does not make the short list
    // after it reserve more than that. Longer lists still grow as they are read.
    samples_read_ = std::min<std::size_t>(into.values.size(), kMostReserved);
  }

  void figure(ExportFigure& into) {
    into = {};
    if (!opens(into.kind, JsonKind::Object)) return;
    members([&](const std::string& key) {
      if (key == keys::kSamplesMs) {
        samples(into.samples_ms);
      } else if (key == keys::kPhase) {
        scalar(into.phase);
      } else if (key == keys::kJobsMedianMs) {
        scalar(into.jobs_median_ms);
      } else if (key == keys::kScaling) {
        scalar(into.scaling);
      } else {
        cursor_.skip(&book_);
      }
    });
  }

  void figures(const std::string& key, ExportFigures& into) {
    if (key == keys::kTotal) {
      figure(into.total);
      return;
    }
    // Both callers pass phases or total, so what is not total is phases. Clearing makes a second
    // list replace the first instead of adding to it.
    into.phases.clear();
    if (!opens(into.phases_kind, JsonKind::List)) return;
    items([&] { figure(into.phases.emplace_back()); });
  }

  void context(ExportContext& into) {
    into = {};
    if (!opens(into.kind, JsonKind::Object)) return;
    // The object is not opened yet, so raw runs from its opening brace to its closing one.
    const std::size_t from = cursor_.offset();
    members([&](const std::string& key) {
      if (key == keys::kBuildType) {
        scalar(into.build_type);
      } else if (key == keys::kProcessor) {
        scalar(into.processor);
      } else if (key == keys::kProcessors) {
        scalar(into.processors);
      } else if (key == keys::kAllowedProcessors) {
        scalar(into.allowed_processors);
      } else if (key == keys::kKernel) {
        scalar(into.kernel);
      } else {
        cursor_.skip(&book_);
      }
    });
    into.raw = cursor_.text().substr(from, cursor_.offset() - from);
  }

  void invocation(ExportInvocation& into) {
    if (!opens(into.kind, JsonKind::Object)) return;
    members([&](const std::string& key) {
      if (key == keys::kPhases || key == keys::kTotal) {
        figures(key, into.figures);
      } else if (key == keys::kTimestamp) {
        scalar(into.timestamp);
      } else if (key == keys::kRuns) {
        scalar(into.runs);
      } else if (key == keys::kPid) {
        scalar(into.pid);
      } else if (key == keys::kContext) {
        context(into.context);
      } else {
        cursor_.skip(&book_);
      }
    });
  }

  void warning(ExportWarning& into) {
    into.kind = cursor_.next();
    if (into.kind == JsonKind::String) {
      cursor_.string(into.text);
    } else if (into.kind == JsonKind::Object) {
      members([&](const std::string& key) {
        if (key == keys::kMessage) {
          scalar(into.message);
        } else if (key == keys::kCode) {
          scalar(into.code);
        } else {
          cursor_.skip(&book_);
        }
      });
    } else {
      cursor_.skip(&book_);
    }
  }

  void rootMember(const std::string& key, ExportDocument& into) {
    static const std::array<std::pair<std::string_view, ExportScalar ExportDocument::*>, 9>
        kScalars{{
            {keys::kSchemaVersion, &ExportDocument::schema_version},
            {keys::kVersion, &ExportDocument::version},
            {keys::kTimestamp, &ExportDocument::timestamp},
            {keys::kHost, &ExportDocument::host},
            {keys::kDescription, &ExportDocument::description},
            {keys::kRuns, &ExportDocument::runs},
            {keys::kJobs, &ExportDocument::jobs},
            {keys::kJobsTimedFrom, &ExportDocument::jobs_timed_from},
            {keys::kCutShort, &ExportDocument::cut_short},
        }};
    // The keys with a plain value share one path: the member pointer found by name says which
    // field scalar() fills. Other names go on to the branches below, which end in a skip.
    for (const auto& [name, member] : kScalars) {
      if (key == name) {
        scalar(into.*member);
        return;
      }
    }
    if (key == keys::kPhases || key == keys::kTotal) {
      figures(key, into.figures);
    } else if (key == keys::kContext) {
      context(into.context);
    } else if (key == keys::kInvocations) {
      into.invocations.clear();
      if (opens(into.invocations_kind, JsonKind::List)) {
        items([&] { invocation(into.invocations.emplace_back()); });
      }
    } else if (key == keys::kWarnings) {
      into.warnings.clear();
      if (opens(into.warnings_kind, JsonKind::List)) {
        items([&] { warning(into.warnings.emplace_back()); });
      }
    } else if (key == keys::kWarmupTotalMs) {
      samples(into.warmup_total_ms);
    } else if (key == keys::kWarmup) {
      if (!opens(into.warmup_kind, JsonKind::Object)) return;
      members([&](const std::string& name) {
        if (name == keys::kPhasesMs) {
          samples(into.warmup_phases_ms);
        } else {
          cursor_.skip(&book_);
        }
      });
    } else if (key == keys::kClassic) {
      classic(into);
    } else {
      cursor_.skip(&book_);
    }
  }

  void classic(ExportDocument& into) {
    if (!opens(into.classic_kind, JsonKind::Object)) return;
    members([&](const std::string& name) {
      // The place in kClassicTimes is the place in into.classic: phase3 goes to classic[2], total
      // to classic[4]. The return matters, as a value already read must not also be skipped.
      for (std::size_t k = 0; k < keys::kClassicTimes.size(); ++k) {
        if (name == keys::kClassicTimes[k]) {
          scalar(into.classic[k]);
          return;
        }
      }
      cursor_.skip(&book_);
    });
  }

  // What a list of samples reserves at most on the word of the one before.
  static constexpr std::size_t kMostReserved = 1 << 20;

  JsonCursor cursor_;
  KeyBook book_;
  std::size_t samples_read_ = 0;
};

}  // namespace

ExportDocument readExportDocument(std::string_view text, std::size_t deepest) {
  return ExportWalker(text, deepest).read();
}

}  // namespace nopeustesti
