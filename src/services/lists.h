#pragma once
// The users list query, shown by the program's settings window and by the
// cash workplace's; registered with the database module at start-up.
namespace ListName {
inline constexpr char sqUsers[] = "sqUsers";
}  // namespace ListName

void RegisterServicesLists();
