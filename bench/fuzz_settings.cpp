// libFuzzer target for the settings files' readers: any 0 to 1000-byte "setup.cfg" or
// "setting.cfg" must load or be refused without a crash or a read past its buffers.
#include "card/SettingFiles.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = [] {
        char pattern[] = "/tmp/fuzz-settings-XXXXXX";
        close(mkstemp(pattern));
        return std::string(pattern);
    }();
    if (size > 1000) {
        return 0;
    }
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        return 0;
    }
    std::fwrite(data, 1, size, file);
    std::fclose(file);
    zk::RecorderSettingData record;
    zk::LoadRecorderSettingFile(path, record);
    zk::LocalSettingData local;
    zk::LoadLocalSettingFile(path, local, u"/home");
    const auto bytes = zk::LocalSettingFileBytes(local);
    return bytes.size() == zk::LocalSettingData::kSize ? 0 : 1;
}
