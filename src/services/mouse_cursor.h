#pragma once
// The busy cursor for the length of an operation: keep the reference in a
// local variable and the cursor returns when it goes out of scope, also when
// the operation leaves through an error.
//
//   IAutoCursor cursor;
//   CreateAutoCursor(crHourGlass, cursor);
#include <memory>

constexpr int crDefault = 0;
constexpr int crHourGlass = -11;

class TtiAutoCursor {
 public:
  explicit TtiAutoCursor(int cursor);
  ~TtiAutoCursor();
  TtiAutoCursor(const TtiAutoCursor&) = delete;
  TtiAutoCursor& operator=(const TtiAutoCursor&) = delete;
};

using IAutoCursor = std::shared_ptr<TtiAutoCursor>;

// Main thread only; from another thread it does nothing and leaves reference as it was.
void CreateAutoCursor(int cursor, IAutoCursor& reference);
