/*
 * Builds the card layout plan from a disk's size. For derives the FAT and private partition sizes,
 * then splits the private part among the fixed folder shares in whole 20 MB file slots. It also
 * sums the shares and picks the capacity rule with its text. SelectedText and ToJson only format
 * the fields For filled in. With no card selected the plan keeps zero sizes and empty rows, so its
 * rule is Lacked.
 */
#include "card/PartitionPlan.h"

#include <algorithm>
#include <cstdio>

namespace zk {

namespace {

struct FolderShare {
    const char* name;
    int32_t percent;
};
// The default shares sum to 100; the three unnamed rows add 0, and ToJson skips them.
constexpr FolderShare kFolders[PartitionPlan::kRows] = {
    {"NORMAL", 50}, {"EVENT", 20}, {"PARKING", 30}, {"", 0}, {"", 0}, {"", 0}};

// Output longer than 159 characters is cut short by snprintf.
std::string Format(const char* format, auto... values) {
    char text[160];
    std::snprintf(text, sizeof text, format, values...);
    return text;
}

}  // namespace

PartitionPlan PartitionPlan::For(bool cardSelected, uint64_t diskSectors, int64_t fatMB) {
    PartitionPlan plan;
    if (cardSelected) {
        // 2048 sectors of 512 bytes make one MB and the remainder is dropped, so 4097 sectors give
        // 2 MB.
        plan.totalMB = static_cast<int64_t>(diskSectors / 2048);  // 512-byte sectors, whole MB
        plan.fatMB = std::max<int64_t>(fatMB, 0);
        plan.privateMB = std::max<int64_t>(plan.totalMB - plan.fatMB, 0);
        for (int i = 0; i < kRows; ++i) {
            plan.rows[i].name = kFolders[i].name;
            plan.rows[i].percent = kFolders[i].percent;
        }
    }
    // A card of no size has no shares to show; a FAT partition larger than the card takes all.
    plan.fatShare = plan.fatMB == 0 || plan.totalMB == 0
                        ? 0.0f
                        : std::min(100.0f, static_cast<float>(static_cast<double>(plan.fatMB) /
                                                              static_cast<double>(plan.totalMB) * 100.0));
    plan.privateShare = 100.0f - plan.fatShare;
    const bool fits = cardSelected && diskSectors <= kMaxDiskSectors;
    int64_t files = 0;
    for (DirectoryQuota& row : plan.rows) {
        // Splitting privateMB into hundreds and remainder keeps each product small and rounds down
        // only at the end: 1234 MB at 50 % gives 12*50 + 34*50/100 = 600 + 17 = 617 MB, which
        // holds 617/20 = 30 files.
        row.sizeMB = plan.privateMB / 100 * row.percent + plan.privateMB % 100 * row.percent / 100;
        row.fileCount = row.sizeMB / kMegabytesPerFile;
        files += row.fileCount;
        plan.percentSum += row.percent;
    }
    // A card with no room for one recording beside the FAT partition has nothing to offer the
    // folders: their shares count for nothing.
    if (cardSelected && files == 0) {
        plan.percentSum = 0;
    }
    // A plan can be formatted only when the shares sum to exactly 100 and the card is within
    // kMaxDiskSectors.
    plan.canFormat = plan.percentSum == 100 && fits;
    // The rules are tested in this order, so TooLarge is reported only when a card is selected and
    // its shares sum to exactly 100.
    if (plan.percentSum > 100) {
        plan.rule = Rule::Exceeded;
        plan.ruleText = Format("Capacity Exceeded(%d %%),  MUST BE 100%% !!", plan.percentSum);
    } else if (plan.percentSum < 100 || !cardSelected) {
        plan.rule = Rule::Lacked;
        plan.ruleText = Format("Capacity Lacked(%d %%),  MUST BE 100%% !!", plan.percentSum);
    } else if (!fits) {
        plan.rule = Rule::TooLarge;
        plan.ruleText = "Capacity Exceeded: the card is larger than 2 TB, the most the recorder "
                        "can use.";
    } else {
        plan.rule = Rule::Ok;
        plan.ruleText = "OK, You can format this drive.";
    }
    return plan;
}

std::string PartitionPlan::SelectedText(const std::string& root) const {
    return root + Format(" (%lld MB, %.2f GB) storage selected", static_cast<long long>(totalMB),
                         static_cast<double>(totalMB) / 1024.0);
}

std::string PartitionPlan::ToJson() const {
    std::string rowsJson;
    for (const DirectoryQuota& row : rows) {
        if (row.name.empty()) {
            continue;
        }
        rowsJson += (rowsJson.empty() ? "" : ",") +
                    Format("{\"name\":\"%s\",\"percent\":%d,\"size_mb\":%lld,\"files\":%lld}",
                           row.name.c_str(), row.percent, static_cast<long long>(row.sizeMB),
                           static_cast<long long>(row.fileCount));
    }
    return Format("{\"total_mb\":%lld,\"fat_mb\":%lld,\"fat_share\":\"%.2f %%\",\"private_mb\":%lld,"
                  "\"private_share\":\"%.2f %%\",",
                  static_cast<long long>(totalMB), static_cast<long long>(fatMB),
                  static_cast<double>(fatShare), static_cast<long long>(privateMB),
                  static_cast<double>(privateShare)) +
           "\"rows\":[" + rowsJson + "],\"rule\":\"" + ruleText + "\"}";
}

}  // namespace zk
