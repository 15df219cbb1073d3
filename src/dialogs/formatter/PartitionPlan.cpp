/*
 * Builds the partition plan shown for a card. The card's total size comes from its sector count,
 * the FAT part is given by the caller, and the rest is the private part, split among fixed folder
 * shares. The plan also carries its capacity rule text and can be written out as JSON. For() fills
 * every field in one pass; SelectedText() and ToJson() only read a plan already built.
 */
#include "dialogs/formatter/PartitionPlan.h"

#include <cstdio>

namespace zk {

namespace {

// One folder's share of the private partition, in whole percent.
struct FolderShare {
    const char* name;
    int32_t percent;
};
// Fixed folder table. The three named rows sum to 50 + 20 + 30 = 100, so a selected card's plan
// passes the rule. The unnamed rows add 0 to the sum, and ToJson() skips them.
constexpr FolderShare kFolders[PartitionPlan::kRows] = {
    {"NORMAL", 50}, {"EVENT", 20}, {"PARKING", 30}, {"", 0}, {"", 0}, {"", 0}};

// Printf-style formatting into a 160-byte buffer; snprintf cuts longer output, so a result never
// exceeds 159 characters.
std::string Format(const char* format, auto... values) {
    char text[160];
    std::snprintf(text, sizeof text, format, values...);
    return text;
}

}  // namespace

// With no card selected, the sizes and rows keep PartitionPlan's own defaults, and the share and
// rule code below still runs on them. Example: 31,116,288 sectors give 15,193 MB; with fatMB 1,024
// the private part is 14,169 MB.
PartitionPlan PartitionPlan::For(bool cardSelected, uint64_t diskSectors, int32_t fatMB) {
    PartitionPlan plan;
    if (cardSelected) {
        // Converts 512-byte sectors to megabytes, rounded down by integer division.
        plan.totalMB = static_cast<int32_t>(diskSectors * 512 / 1024 / 1024);
        plan.fatMB = fatMB;
        plan.privateMB = plan.totalMB - plan.fatMB;
        for (int i = 0; i < kRows; ++i) {
            plan.rows[i].name = kFolders[i].name;
            plan.rows[i].percent = kFolders[i].percent;
        }
    }
    // A card of no size has no shares to show.
    plan.fatShare = plan.fatMB == 0 || plan.totalMB == 0
                        ? 0.0f
                        : static_cast<float>(plan.fatMB) / static_cast<float>(plan.totalMB) * 100.0f;
    plan.privateShare = 100.0f - plan.fatShare;
    for (DirectoryQuota& row : plan.rows) {
        // Each row's size is taken from the private part and rounded down, e.g. NORMAL at 50 % of
        // 14,169 MB gets 7,084 MB. The file count divides that size by kMegabytesPerFile, also
        // rounded down.
        row.sizeMB = plan.privateMB * row.percent / 100;
        row.fileCount = row.sizeMB / kMegabytesPerFile;
        plan.percentSum += row.percent;
    }
    // Only a sum of exactly 100 allows formatting; the two messages below report the actual sum
    // when it is over or under.
    plan.canFormat = plan.percentSum == 100;
    if (plan.percentSum > 100) {
        plan.ruleText = Format("Capacity Exceeded(%d %%),  MUST BE 100%% !!", plan.percentSum);
    } else if (plan.percentSum < 100) {
        plan.ruleText = Format("Capacity Lacked(%d %%),  MUST BE 100%% !!", plan.percentSum);
    } else {
        plan.ruleText = "OK, You can format this drive.";
    }
    return plan;
}

// The size is shown twice, e.g. 15,193 MB as 14.84 GB (15,193 / 1024, to two decimals).
std::string PartitionPlan::SelectedText(const std::string& root) const {
    return root + Format(" (%d MB, %.2f GB) storage selected", totalMB, totalMB / 1024.0);
}

// Rows with an empty name are left out; the remaining rows are joined with commas inside the
// "rows" array.
std::string PartitionPlan::ToJson() const {
    std::string rowsJson;
    for (const DirectoryQuota& row : rows) {
        if (row.name.empty()) {
            continue;
        }
        rowsJson += (rowsJson.empty() ? "" : ",") +
                    Format("{\"name\":\"%s\",\"percent\":%d,\"size_mb\":%d,\"files\":%d}",
                           row.name.c_str(), row.percent, row.sizeMB, row.fileCount);
    }
    return Format("{\"total_mb\":%d,\"fat_mb\":%d,\"fat_share\":\"%.2f %%\",\"private_mb\":%d,"
                  "\"private_share\":\"%.2f %%\",",
                  totalMB, fatMB, fatShare, privateMB, privateShare) +
           "\"rows\":[" + rowsJson + "],\"rule\":\"" + ruleText + "\"}";
}

}  // namespace zk
