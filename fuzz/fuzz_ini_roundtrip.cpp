// Loads any bytes, saves the document and loads the saved file again: nothing may crash, and the
// second document must be the first one less exactly the lines that a saved file cannot carry.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "ini/TextFile.h"
#include "ini/clsINI.h"

namespace {

class ScratchFolder {
public:
    ScratchFolder() {
        // In memory where possible: every save is flushed to disk, which would set the pace.
        const std::filesystem::path base = std::filesystem::is_directory("/dev/shm")
                                               ? std::filesystem::path("/dev/shm")
                                               : std::filesystem::temp_directory_path();
        std::string pattern = (base / "fuzz-ini-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        path_ = pattern;
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    std::u16string File(const char* name) const {
        const std::string path = (path_ / name).string();
        return std::u16string(path.begin(), path.end());  // mkdtemp's names are ASCII
    }
    std::string Bytes(const char* name) const {
        std::ifstream file(path_ / name, std::ios::binary);
        return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    }
    void Write(const char* name, const std::uint8_t* data, std::size_t size) const {
        std::ofstream(path_ / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }

private:
    std::filesystem::path path_;
};

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "round trip broken: %s\n", what);
    std::abort();
}

std::int16_t Count(const std::u16string& text) {
    return static_cast<std::int16_t>(std::stoi(std::string(text.begin(), text.end())));
}

// Removes what a save leaves out: the empty value lines at the head of an unnamed section without
// parameters, and an empty value line that would be the file's last line.
void DropLinesThatASaveLoses(clsINI& ini) {
    if (ini.ПараметрЗначение(u"", u"") == u"0") {
        while (Count(ini.ЗначениеПолучить(u"", 0)) > 0 && ini.ЗначениеПолучить(u"", 1).empty()) {
            ini.ЗначениеУдалить(u"", 1);
        }
    }
    const std::int16_t last = Count(ini.РазделНазвание(0));
    const std::u16string section = last == 0 ? u"" : ini.РазделНазвание(last);
    const std::int16_t values = Count(ini.ЗначениеПолучить(section, 0));
    if (values > 0 && ini.ЗначениеПолучить(section, values).empty()) {
        ini.ЗначениеУдалить(section, values);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const ScratchFolder folder;
    folder.Write("input.ini", data, size);

    clsINI first;
    if (!first.ЗагрузитьФайл(folder.File("input.ini"))) {
        return 0;  // only a list past 32767 entries fails, which the size limit rules out
    }
    if (!first.СохранитьФайл(folder.File("saved.ini"))) {
        Fail("the loaded document could not be saved");
    }
    clsINI second;
    if (!second.ЗагрузитьФайл(folder.File("saved.ini"))) {
        Fail("the saved file could not be loaded");
    }

    // Windows-1251 text whose saved bytes happen to be valid UTF-8 is read back as UTF-8.
    const std::string input(reinterpret_cast<const char*>(data), size);
    const bool encodingChanged =
        ini::DecodeFileText(input).encoding == ini::Encoding::kWindows1251 &&
        ini::DecodeFileText(folder.Bytes("saved.ini")).encoding != ini::Encoding::kWindows1251;
    if (encodingChanged) {
        return 0;
    }

    clsINI expected = first;
    DropLinesThatASaveLoses(expected);
    if (!expected.СохранитьФайл(folder.File("expected.ini")) ||
        !second.СохранитьФайл(folder.File("second.ini"))) {
        Fail("a document could not be saved");
    }
    if (folder.Bytes("expected.ini") != folder.Bytes("second.ini")) {
        Fail("the saved file read back as another document");
    }
    return 0;
}
