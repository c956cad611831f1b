// clsINI: a settings file held in memory as a document of sections.
//
// A file is a sequence of lines, each ended by CR LF, CR or LF:
//
//   [Name]        a section header: "[" first, "]" last, nothing around them; the name is
//                 everything between, spaces, brackets and "=" included.
//   name = value  a parameter: any other line with an "="; the name is the text before the first
//                 "=", the value the text after it, each without the spaces (code 32 only) at
//                 either end.
//   anything      a value line: every other line, kept exactly, empty lines included.
//
// There is no comment syntax. Lines before the first header belong to the unnamed section, as do
// the lines after a "[]" header; a header that repeats an earlier name continues that section. A
// parameter line whose name the section already holds files a parameter of its own, and every
// earlier parameter of that name takes the new value.
//
// Positions count from 1; position 0 of a list asks for its count instead, which is returned as
// decimal text. The unnamed section stands at section position 0 and is not counted. A list holds
// at most 32767 entries. Names compare exactly: letter case and spaces count.
//
// A file that is valid UTF-8 and holds a byte of 0x80 or above is read as UTF-8 (a byte-order
// mark at its start is dropped); every other file is read as Windows-1251, byte for byte. A save
// writes the encoding that the last load read, the mark included (an empty document is an empty
// file all the same), and Windows-1251 when the load read no file; in Windows-1251 a character
// that the code page lacks is written as "?". A path stands for the bytes the system names the
// file with, as ini/PathBytes.h tells: its UTF-8 form, with any bytes that are not UTF-8 escaped
// as U+DC80 to U+DCFF; a path that stands for no bytes (U+0000 in it, or another lone surrogate)
// names no file. On Windows, whose paths are UTF-16 themselves, a path is the 16-bit text as it
// stands: no escape is needed or read, and only U+0000 makes a path name no file.
//
// Until the first load there is no document: the operations that need one throw
// std::out_of_range, except the load, the save and the two deletions, which never throw.
// An object is not safe to use from two threads at once.
//
// Example:
//   clsINI ini;
//   ini.ЗагрузитьФайл(u"Tavrel_Setting.ini");
//   std::u16string fade = ini.ПараметрЗначение(u"", u"Затухание Max");  // u"" when missing
//   ini.ПараметрЗначение(u"", u"Затухание Max", u"30");
//   ini.СохранитьФайл();
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class clsINI {
public:
    // A copy holds a document of its own; a moved-from object is as if it had never loaded.
    clsINI();
    ~clsINI();
    clsINI(const clsINI& other);
    clsINI(clsINI&& other) noexcept;
    clsINI& operator=(const clsINI& other);
    clsINI& operator=(clsINI&& other) noexcept;

    // Replaces the whole document with the file's and remembers the path even when the file
    // cannot be read; returns true when every line was filed, false when the file cannot be
    // opened or read, is not a regular file (a FIFO or a device, links followed) or holds more
    // than 16 MiB (the document is then empty), or when a list would pass 32767 entries (the
    // lines before that one stay). That bound is one of memory, not of the format.
    // Never waits for another program and never throws.
    bool ЗагрузитьФайл(std::u16string_view ПутьКФайлу) noexcept;

    // Loads the remembered path again, discarding every unsaved edit; returns what the load
    // returns (false before any load, after which the document is empty). Never throws.
    bool ЗановоЗагрузитьФайл() noexcept;

    // Writes the document to ДругойПуть, or to the loaded path when it is empty, replacing the
    // file only once the whole text is on disk; returns false, leaving any former file whole, when
    // nothing was ever loaded, the target path is empty or the file cannot be written (a file
    // that exists counts as writable only when the process's effective ids may write it, whatever
    // its folder allows; on Windows, only when it lacks the read-only attribute). The new file
    // keeps the former one's permissions, owner and group; on Windows its hidden, system and
    // archive attributes, while its owner and permissions are those its folder gives a new file.
    // Where no new file can take the former one's place with all of them (a folder the process
    // may not write, a sticky folder, a file mounted over another, a file of several hard links,
    // an owner or group the process may not give; on Windows only the hard links), the file is
    // written over in place instead, with the same result, except that a save that fails there
    // may leave the file cut. The remembered path stays. Never throws.
    //
    // Each section is written as its header (none for the unnamed one), then its parameters as
    // "name = value", then its value lines; lines are joined by CR LF with none after the last,
    // and empty lines before the first written line are left out. A parameter whose line would
    // read back as a header ("[" starting its name, "]" ending its value) gets a space before it.
    bool СохранитьФайл(std::u16string_view ДругойПуть = u"") noexcept;

    // Returns the path given to the last load, unchanged, or the empty text before any load.
    std::u16string ПутьКФайлу() const;

    // Returns the value of the first parameter of that name in the section, the section's
    // parameter count when НазваниеПараметра is empty, or the empty text when the section or the
    // parameter does not exist; throws std::out_of_range before any load.
    std::u16string ПараметрЗначение(std::u16string_view Раздел,
                                    std::u16string_view НазваниеПараметра) const;

    // Returns the name of the parameter at position Номер, the section's parameter count for 0,
    // or the empty text when the section does not exist; throws std::out_of_range for a position
    // past the count or below 0, and before any load.
    std::u16string ПараметрНазвание(std::u16string_view Раздел, std::int16_t Номер) const;

    // Sets the value of the first parameter of that name in the section, and does nothing when
    // there is none (an empty name finds a parameter with the empty name); throws
    // std::out_of_range before any load.
    void ПараметрЗначение(std::u16string_view Раздел, std::u16string_view НазваниеПараметра,
                          std::u16string_view НовоеЗначение);

    // Renames the first parameter of that name; returns false when the section or the parameter
    // does not exist or a parameter of the section already has НовоеНазвание (its own name
    // included); throws std::out_of_range before any load.
    bool ПараметрПереименовать(std::u16string_view Раздел, std::u16string_view НазваниеПараметра,
                               std::u16string_view НовоеНазвание);

    // Deletes every parameter of that name from the section; returns false when the section holds
    // none or does not exist, or before any load. Never throws.
    bool ПараметрУдалить(std::u16string_view Раздел,
                         std::u16string_view НазваниеПараметра) noexcept;

    // Appends a parameter of that name with the empty value; returns false when the section does
    // not exist or already has a parameter of that name; throws std::overflow_error when the
    // section holds 32767 parameters, and std::out_of_range before any load.
    bool ПараметрДобавить(std::u16string_view Раздел, std::u16string_view НазваниеПараметра);

    // Returns the name of the section at position Раздел, or the number of named sections for 0;
    // throws std::out_of_range for a position past the count or below 0, and before any load.
    std::u16string РазделНазвание(std::int16_t Раздел) const;

    // Renames the section named Раздел (the empty name finds the unnamed one); returns false when
    // there is no such section or a section already has НовоеНазвание (its own name included);
    // throws std::out_of_range before any load. A name given to the unnamed section is not saved.
    bool РазделПереименовать(std::u16string_view Раздел, std::u16string_view НовоеНазвание);

    // Deletes the named section with all it holds; returns false when no named section has that
    // name (the unnamed section is never deleted), or before any load. Never throws.
    bool РазделУдалить(std::u16string_view НазваниеРаздела) noexcept;

    // Appends an empty section of that name; returns false when a section already has it (the
    // empty name too, while the unnamed section keeps it); throws std::overflow_error when the
    // document holds 32767 named sections, and std::out_of_range before any load.
    bool РазделДобавить(std::u16string_view НазваниеРаздела);

    // Returns the value line at position НомерЗначения, the section's count of value lines for
    // 0, or the empty text when the section does not exist; throws std::out_of_range for a
    // position past the count or below 0, and before any load.
    std::u16string ЗначениеПолучить(std::u16string_view Раздел, std::int16_t НомерЗначения) const;

    // Replaces the value line at position НомерЗначения; returns false when the section does not
    // exist; throws std::out_of_range for a position outside 1 to the count, and before any load.
    bool ЗначениеПоменять(std::u16string_view Раздел, std::int16_t НомерЗначения,
                          std::u16string_view НовоеЗначение);

    // Deletes the value line at position НомерЗначения; returns false when the section does not
    // exist; throws std::out_of_range for a position outside 1 to the count, and before any load.
    bool ЗначениеУдалить(std::u16string_view Раздел, std::int16_t НомерЗначения);

    // Appends a value line; returns false when the section does not exist; throws
    // std::overflow_error when the section holds 32767 value lines, and std::out_of_range before
    // any load.
    bool ЗначениеДобавить(std::u16string_view Раздел, std::u16string_view ТекстЗначения);

private:
    struct Document;
    // Throws std::out_of_range before the first load.
    Document& Loaded() const;

    std::u16string path_;
    // Null until the first load: the operations tell "never loaded" from an empty document.
    std::unique_ptr<Document> document_;
};
