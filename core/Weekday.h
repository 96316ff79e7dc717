#pragma once

namespace talvor {

// A day of the week, numbered as the stored calendar formats number them.
enum class Weekday { Sunday = 1, Monday, Tuesday, Wednesday, Thursday, Friday, Saturday };

} // namespace talvor
