#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace zk {

// One recording folder of the private partition in the plan.
struct DirectoryQuota {
    std::string name;
    int32_t option = 5;
    int32_t percent = 0;
    int64_t sizeMB = 0;
    int64_t fileCount = 0;  // one file slot per kMegabytesPerFile
};

// The fixed layout a card is formatted into: a 200 MB FAT partition, then the private
// partition with NORMAL 50 %, EVENT 20 % and PARKING 30 % (three more rows stay empty), and the
// capacity rule over the folders' shares. The formatter dialog shows it; kvfs format applies it.
struct PartitionPlan {
    static constexpr int kRows = 6;
    static constexpr int32_t kFatMB = 200;
    static constexpr int32_t kMegabytesPerFile = 20;

    // Sizes in 64 bits: a plan is also made for sizes no card has.
    int64_t totalMB = 0;
    int64_t fatMB = 0;
    float fatShare = 0;       // percent
    int64_t privateMB = 0;
    float privateShare = 100;  // percent
    std::array<DirectoryQuota, kRows> rows;
    // The folders' shares; 0 on a card too small for the FAT partition and one recording, which
    // therefore cannot be formatted.
    int32_t percentSum = 0;
    bool canFormat = false;
    // The capacity rule: what ruleText says, for a window that words it in the user's language.
    enum class Rule { Ok, Exceeded, Lacked, TooLarge };
    Rule rule = Rule::Lacked;
    std::string ruleText;  // the capacity rule's text

    // The plan for a disk of diskSectors 512-byte sectors, or for no card (cardSelected false).
    // fatMB other than the default is for the card tool only.
    static PartitionPlan For(bool cardSelected, uint64_t diskSectors, int64_t fatMB = kFatMB);

    // The largest disk the private file system can describe: its sector numbers are 32-bit.
    static constexpr uint64_t kMaxDiskSectors = 0xFFFFFFFFu;

    // "%s (%d MB, %.2f GB) storage selected" with the drive's root.
    std::string SelectedText(const std::string& root) const;

    // One line of JSON: total_mb, fat_mb, fat_share, private_mb, private_share, rows (name,
    // percent, size_mb, files) and rule.
    std::string ToJson() const;
};

}  // namespace zk
