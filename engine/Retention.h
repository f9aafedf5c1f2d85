#pragma once

#include "DateTime.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// The day a folder name stands for when it is exactly a day folder's name ("yyyy-MM-dd", a
// real date); nullopt for any other name.
std::optional<DateTime> dayFolderDate(std::string_view name);

// Of the names given, those of day folders more than keepDays - 1 days before today: keeping
// 1 day keeps today's folder only, 30 keeps today's and the 29 before. keepDays 0 (or less)
// keeps everything. Today's folder and any later one are never among them.
std::vector<std::string> expiredDayFolders(const std::vector<std::string>& names,
                                           DateTime today,
                                           int keepDays);

} // namespace engine
