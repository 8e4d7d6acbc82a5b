#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace nopeustesti {

// Line and column (from 1) of the byte at offset.
std::pair<std::size_t, std::size_t> lineAndColumn(std::string_view text, std::size_t offset);

// Empties a value from its leaves up, so that destroying it afterwards allocates nothing: the
// library's own destruction of a list or an object first moves its elements into a new list,
// which fails for want of memory, in a destructor, just when the memory has run out. The
// recursion is as deep as the value, which JsonBuilder bounds.
void tearDown(nlohmann::json& value) noexcept;

// The parsed value, built as the library's parser reads the text (which keeps its own place in
// a list, not on the stack), and what makes the text unreadable: bad syntax, a number beyond a
// double, or lists and objects nested deeper than the depth it is given, refused
// before they are built. The value is torn down with the builder.
class JsonBuilder final : public nlohmann::json::json_sax_t {
 public:
  enum class Problem { Syntax, NumberTooLarge, TooDeep };

  explicit JsonBuilder(std::size_t deepest) : deepest_(deepest) { open_.reserve(deepest); }
  ~JsonBuilder() override { tearDown(root_); }
  JsonBuilder(const JsonBuilder&) = delete;
  JsonBuilder& operator=(const JsonBuilder&) = delete;

  const nlohmann::json& root() const { return root_; }
  std::optional<Problem> problem;
  std::size_t offset = 0;  // of the byte where it goes wrong, or of the number too large

  bool null() override { return add(nullptr); }
  bool boolean(bool value) override { return add(value); }
  bool number_integer(number_integer_t value) override { return add(value); }
  bool number_unsigned(number_unsigned_t value) override { return add(value); }
  bool number_float(number_float_t value, const string_t&) override { return add(value); }
  bool string(string_t& value) override { return add(std::move(value)); }
  bool binary(binary_t& value) override { return add(std::move(value)); }
  bool start_object(std::size_t) override { return open(nlohmann::json::object()); }
  bool start_array(std::size_t) override { return open(nlohmann::json::array()); }
  bool end_object() override { return close(); }
  bool end_array() override { return close(); }

  bool key(string_t& name) override {
    member_ = &(*open_.back())[std::move(name)];
    // A key given twice keeps its last value, and the first is let go without allocating.
    tearDown(*member_);
    return true;
  }

  bool parse_error(std::size_t position, const std::string& last_token,
                   const nlohmann::json::exception& error) override {
    // A number beyond a double (1e400) is told apart from bad syntax; the parser stands at
    // its end. Otherwise it has counted the bytes it read, the faulty one last.
    constexpr int kNumberOverflow = 406;
    if (error.id == kNumberOverflow) {
      problem = Problem::NumberTooLarge;
      offset = position - std::min(position, last_token.size());
    } else {
      problem = Problem::Syntax;
      offset = position > 0 ? position - 1 : 0;
    }
    return false;
  }

 private:
  // The value's place: the whole value, the end of the list being read, or the member whose
  // key was read last.
  nlohmann::json& place(nlohmann::json&& value) {
    if (open_.empty()) return root_ = std::move(value);
    nlohmann::json& container = *open_.back();
    if (container.is_array()) {
      container.push_back(std::move(value));
      return container.back();
    }
    return *member_ = std::move(value);
  }

  template <typename Value>
  bool add(Value&& value) {
    place(nlohmann::json(std::forward<Value>(value)));
    return true;
  }

  // Pointers stay good while their list or object is open: what is added goes into the
  // innermost one.
  bool open(nlohmann::json&& empty) {
    if (open_.size() == deepest_) {
      problem = Problem::TooDeep;
      return false;
    }
    open_.push_back(&place(std::move(empty)));
    return true;
  }

  bool close() {
    open_.pop_back();
    return true;
  }

  const std::size_t deepest_;
  nlohmann::json root_;
  std::vector<nlohmann::json*> open_;  // the lists and objects being read, the innermost last
  nlohmann::json* member_ = nullptr;
};

}  // namespace nopeustesti
