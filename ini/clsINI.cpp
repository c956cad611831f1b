#include "ini/clsINI.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "ini/FileLayer.h"
#include "ini/TextFile.h"

namespace {

// Positions are 16-bit, so no list may hold more real entries than this.
constexpr std::size_t kMaxEntries = 32767;

// A name, value or value line. Everything a load files is a view into the file's decoded text,
// which the document keeps whole: a load then allocates nothing per line. An edit gives the
// entry its own copy.
class Text {
public:
    Text() = default;
    ~Text() {
        if (owned_) {
            delete[] data_;
        }
    }
    Text(const Text& other) {
        if (other.owned_) {
            Own(other.view());
        } else {
            data_ = other.data_;
            size_ = other.size_;
        }
    }
    Text(Text&& other) noexcept
        : data_(std::exchange(other.data_, nullptr)),
          size_(std::exchange(other.size_, 0)),
          owned_(std::exchange(other.owned_, false)) {}
    Text& operator=(Text other) noexcept {
        std::swap(data_, other.data_);
        std::swap(size_, other.size_);
        std::swap(owned_, other.owned_);
        return *this;
    }

    // The text must outlive the entry: only the document's own file text qualifies.
    static Text Borrow(std::u16string_view text) {
        CheckSize(text);
        Text borrowed;
        borrowed.data_ = text.data();
        borrowed.size_ = static_cast<std::uint32_t>(text.size());
        return borrowed;
    }
    static Text Copy(std::u16string_view text) {
        Text copy;
        copy.Own(text);
        return copy;
    }

    std::u16string_view view() const { return {data_, size_}; }
    bool operator==(std::u16string_view other) const { return view() == other; }

private:
    static void CheckSize(std::u16string_view text) {
        if (text.size() > std::numeric_limits<std::uint32_t>::max()) {
            throw std::length_error("clsINI: text too long");
        }
    }
    void Own(std::u16string_view text) {
        CheckSize(text);
        if (text.empty()) {
            return;
        }
        auto* copy = new char16_t[text.size()];
        std::copy(text.begin(), text.end(), copy);
        data_ = copy;
        size_ = static_cast<std::uint32_t>(text.size());
        owned_ = true;
    }

    const char16_t* data_ = nullptr;
    std::uint32_t size_ = 0;
    bool owned_ = false;
};

struct Parameter {
    Text name;
    Text value;
};

struct Section {
    Text name;
    std::vector<Parameter> parameters;
    std::vector<Text> values;
};

std::uint64_t HashName(std::u16string_view name) {
    std::uint64_t hash = 0xCBF29CE484222325ULL;
    for (const char16_t unit : name) {
        hash = (hash ^ unit) * 0x100000001B3ULL;
    }
    return hash ^ (hash >> 29);
}

// Entry numbers by name, so that a load files n lines in O(n) instead of comparing each name
// with every earlier one. The names stay with their entries; nameOf(entry) gives them.
class NameIndex {
public:
    void Clear(std::size_t expected) {
        std::size_t capacity = 16;
        while (capacity < expected * 2) {
            capacity *= 2;
        }
        slots_.assign(capacity, 0);
        used_ = 0;
    }

    template <class NameOf>
    std::optional<std::uint32_t> Find(std::u16string_view name, const NameOf& nameOf) const {
        const std::uint32_t slot = SlotOf(name, nameOf);
        if (slots_[slot] == 0) {
            return std::nullopt;
        }
        return slots_[slot] - 1;
    }

    // Returns the entry filed under the name, or files entry under it and returns entry.
    template <class NameOf>
    std::uint32_t FindOrAdd(std::u16string_view name, std::uint32_t entry, const NameOf& nameOf) {
        std::uint32_t slot = SlotOf(name, nameOf);
        if (slots_[slot] != 0) {
            return slots_[slot] - 1;
        }
        if ((used_ + 1) * 2 > slots_.size()) {
            Grow(nameOf);
            slot = SlotOf(name, nameOf);
        }
        slots_[slot] = entry + 1;
        ++used_;
        return entry;
    }

private:
    template <class NameOf>
    std::uint32_t SlotOf(std::u16string_view name, const NameOf& nameOf) const {
        const std::size_t mask = slots_.size() - 1;
        std::size_t slot = HashName(name) & mask;
        while (slots_[slot] != 0 && nameOf(slots_[slot] - 1) != name) {
            slot = (slot + 1) & mask;
        }
        return static_cast<std::uint32_t>(slot);
    }

    template <class NameOf>
    void Grow(const NameOf& nameOf) {
        std::vector<std::uint32_t> old(slots_.size() * 2, 0);
        old.swap(slots_);
        const std::size_t mask = slots_.size() - 1;
        for (const std::uint32_t filed : old) {
            if (filed != 0) {
                std::size_t slot = HashName(nameOf(filed - 1)) & mask;
                while (slots_[slot] != 0) {
                    slot = (slot + 1) & mask;
                }
                slots_[slot] = filed;
            }
        }
    }

    std::vector<std::uint32_t> slots_;
    std::size_t used_ = 0;
};

std::u16string_view TrimSpaces(const char16_t* begin, const char16_t* end) {
    while (begin < end && *begin == u' ') {
        ++begin;
    }
    while (end > begin && end[-1] == u' ') {
        --end;
    }
    return {begin, static_cast<std::size_t>(end - begin)};
}

// Every parameter line gives its value to the earlier parameters of its name in the section, so
// once all lines are filed each parameter holds the value of the last one of its name. Setting
// that once at the end, walking backwards, keeps the load linear however often a name repeats.
void GiveEachNameItsLastValue(std::vector<Parameter>& parameters, NameIndex& index) {
    if (parameters.size() < 2) {
        return;
    }
    index.Clear(parameters.size());
    const auto nameOf = [&parameters](std::uint32_t entry) {
        return parameters[entry].name.view();
    };
    for (std::size_t i = parameters.size(); i-- > 0;) {
        const auto i32 = static_cast<std::uint32_t>(i);
        const std::uint32_t last = index.FindOrAdd(parameters[i].name.view(), i32, nameOf);
        if (last != i32) {
            parameters[i].value = parameters[last].value;
        }
    }
}

// The first parameter of that name, positions upward; nullptr when there is none.
Parameter* FindParameter(Section& section, std::u16string_view name) {
    for (Parameter& parameter : section.parameters) {
        if (parameter.name == name) {
            return &parameter;
        }
    }
    return nullptr;
}

std::u16string CountText(std::size_t count) {
    const std::string digits = std::to_string(count);
    return std::u16string(digits.begin(), digits.end());
}

[[noreturn]] void ThrowPositionOutOfRange() {
    throw std::out_of_range("clsINI: position out of range");
}

// Positions 1 to count name entries; returns the entry's index in the list.
std::size_t EntryIndex(std::int16_t position, std::size_t count) {
    if (position < 1 || static_cast<std::size_t>(position) > count) {
        ThrowPositionOutOfRange();
    }
    return static_cast<std::size_t>(position) - 1;
}

void AppendLine(std::u16string& text, std::initializer_list<std::u16string_view> parts) {
    // Lines are joined, not ended, so an empty line adds nothing while the text is still empty.
    if (!text.empty()) {
        text += u"\r\n";
    }
    for (const std::u16string_view part : parts) {
        text += part;
    }
}

}  // namespace

struct clsINI::Document {
    Document() { sections.emplace_back(); }

    // Holds the decoded file that loaded entries view; declared first so that it goes last.
    std::shared_ptr<const std::u16string> fileText;
    // Position 0 is the unnamed section; named sections follow at their positions.
    std::vector<Section> sections;
    ini::Encoding encoding = ini::Encoding::kWindows1251;

    Section* FindSection(std::u16string_view name) {
        for (Section& section : sections) {
            if (section.name == name) {
                return &section;
            }
        }
        return nullptr;
    }
    const Section* FindSection(std::u16string_view name) const {
        return const_cast<Document*>(this)->FindSection(name);
    }

    bool HasSection(std::u16string_view name) const { return FindSection(name) != nullptr; }

    // Back to the unnamed section alone; allocates nothing, so it can undo a failed load.
    void Clear() noexcept {
        sections.resize(1);
        sections[0] = Section{};
    }

    // Files the lines of fileText; returns false when a list would pass kMaxEntries, keeping the
    // lines before that one.
    bool FileLines() {
        const char16_t* p = fileText->data();
        const char16_t* const end = p + fileText->size();
        NameIndex sectionIndex;
        sectionIndex.Clear(16);
        const auto sectionName = [this](std::uint32_t entry) {
            return sections[entry].name.view();
        };
        sectionIndex.FindOrAdd(u"", 0, sectionName);
        std::size_t target = 0;
        bool complete = true;
        while (p < end) {
            const char16_t* const lineBegin = p;
            const char16_t* equals = nullptr;
            while (p < end && *p != u'\r' && *p != u'\n') {
                if (*p == u'=' && equals == nullptr) {
                    equals = p;
                }
                ++p;
            }
            const char16_t* const lineEnd = p;
            if (p < end) {
                p += (*p == u'\r' && p + 1 < end && p[1] == u'\n') ? 2 : 1;
            }
            const auto length = static_cast<std::size_t>(lineEnd - lineBegin);

            if (length >= 2 && lineBegin[0] == u'[' && lineEnd[-1] == u']') {
                const std::u16string_view name(lineBegin + 1, length - 2);
                if (const auto found = sectionIndex.Find(name, sectionName)) {
                    target = *found;
                    continue;
                }
                if (sections.size() - 1 >= kMaxEntries) {
                    complete = false;
                    break;
                }
                sections.push_back(Section{Text::Borrow(name), {}, {}});
                target = sections.size() - 1;
                sectionIndex.FindOrAdd(name, static_cast<std::uint32_t>(target), sectionName);
            } else if (equals != nullptr) {
                auto& parameters = sections[target].parameters;
                if (parameters.size() >= kMaxEntries) {
                    complete = false;
                    break;
                }
                parameters.push_back({Text::Borrow(TrimSpaces(lineBegin, equals)),
                                      Text::Borrow(TrimSpaces(equals + 1, lineEnd))});
            } else {
                auto& values = sections[target].values;
                if (values.size() >= kMaxEntries) {
                    complete = false;
                    break;
                }
                values.push_back(Text::Borrow({lineBegin, length}));
            }
        }
        NameIndex parameterIndex;
        for (Section& section : sections) {
            GiveEachNameItsLastValue(section.parameters, parameterIndex);
        }
        return complete;
    }

    std::u16string BuildText() const {
        std::u16string text;
        text.reserve(fileText ? fileText->size() + fileText->size() / 8 : 0);
        for (std::size_t position = 0; position < sections.size(); ++position) {
            const Section& section = sections[position];
            if (position != 0) {
                AppendLine(text, {u"[", section.name.view(), u"]"});
            }
            for (const Parameter& parameter : section.parameters) {
                // "[name = value]" would read back as a header and take the lines after it into
                // a section of that name; a space before it, which the load trims off the name,
                // keeps it a parameter.
                const bool readsAsHeader = parameter.name.view().starts_with(u'[') &&
                                           parameter.value.view().ends_with(u']');
                AppendLine(text, {readsAsHeader ? u" " : u"", parameter.name.view(), u" = ",
                                  parameter.value.view()});
            }
            for (const Text& value : section.values) {
                AppendLine(text, {value.view()});
            }
        }
        return text;
    }
};

clsINI::clsINI() = default;
clsINI::~clsINI() = default;
clsINI::clsINI(const clsINI& other)
    : path_(other.path_),
      document_(other.document_ ? std::make_unique<Document>(*other.document_) : nullptr) {}
clsINI::clsINI(clsINI&& other) noexcept = default;
clsINI& clsINI::operator=(const clsINI& other) {
    if (this != &other) {
        clsINI copy(other);
        *this = std::move(copy);
    }
    return *this;
}
clsINI& clsINI::operator=(clsINI&& other) noexcept = default;

clsINI::Document& clsINI::Loaded() const {
    if (!document_) {
        throw std::out_of_range("clsINI: no document has been loaded");
    }
    return *document_;
}

bool clsINI::ЗагрузитьФайл(std::u16string_view ПутьКФайлу) noexcept {
    try {
        document_.reset();
        document_ = std::make_unique<Document>();
        path_.assign(ПутьКФайлу);
        std::optional<std::string> bytes = ini::ReadWholeFile(path_);
        if (!bytes) {
            return false;
        }
        ini::DecodedText decoded = ini::DecodeFileText(*bytes);
        bytes.reset();
        document_->fileText = std::make_shared<const std::u16string>(std::move(decoded.text));
        document_->encoding = decoded.encoding;
        return document_->FileLines();
    } catch (...) {
        if (document_) {
            document_->Clear();
        }
        return false;
    }
}

bool clsINI::ЗановоЗагрузитьФайл() noexcept {
    try {
        const std::u16string path = path_;
        return ЗагрузитьФайл(path);
    } catch (...) {
        return false;
    }
}

bool clsINI::СохранитьФайл(std::u16string_view ДругойПуть) noexcept {
    try {
        if (!document_) {
            return false;
        }
        const std::u16string_view target = ДругойПуть.empty() ? path_ : ДругойПуть;
        if (target.empty()) {
            return false;
        }
        return ini::ReplaceWholeFile(
            target, ini::EncodeFileText(document_->BuildText(), document_->encoding));
    } catch (...) {
        return false;
    }
}

std::u16string clsINI::ПутьКФайлу() const {
    return path_;
}

std::u16string clsINI::ПараметрЗначение(std::u16string_view Раздел,
                                        std::u16string_view НазваниеПараметра) const {
    for (const Section& section : Loaded().sections) {
        if (!(section.name == Раздел)) {
            continue;
        }
        if (НазваниеПараметра.empty()) {
            return CountText(section.parameters.size());
        }
        for (const Parameter& parameter : section.parameters) {
            if (parameter.name == НазваниеПараметра) {
                return std::u16string(parameter.value.view());
            }
        }
    }
    return {};
}

std::u16string clsINI::ПараметрНазвание(std::u16string_view Раздел, std::int16_t Номер) const {
    const Section* section = Loaded().FindSection(Раздел);
    if (section == nullptr) {
        return {};
    }
    if (Номер == 0) {
        return CountText(section->parameters.size());
    }
    return std::u16string(
        section->parameters[EntryIndex(Номер, section->parameters.size())].name.view());
}

void clsINI::ПараметрЗначение(std::u16string_view Раздел, std::u16string_view НазваниеПараметра,
                              std::u16string_view НовоеЗначение) {
    Section* section = Loaded().FindSection(Раздел);
    if (section == nullptr) {
        return;
    }
    if (Parameter* const parameter = FindParameter(*section, НазваниеПараметра)) {
        parameter->value = Text::Copy(НовоеЗначение);
    }
}

bool clsINI::ПараметрПереименовать(std::u16string_view Раздел,
                                   std::u16string_view НазваниеПараметра,
                                   std::u16string_view НовоеНазвание) {
    Section* section = Loaded().FindSection(Раздел);
    if (section == nullptr) {
        return false;
    }
    if (FindParameter(*section, НовоеНазвание) != nullptr) {
        return false;
    }
    Parameter* const parameter = FindParameter(*section, НазваниеПараметра);
    if (parameter == nullptr) {
        return false;
    }
    parameter->name = Text::Copy(НовоеНазвание);
    return true;
}

bool clsINI::ПараметрУдалить(std::u16string_view Раздел,
                             std::u16string_view НазваниеПараметра) noexcept {
    if (!document_) {
        return false;
    }
    Section* section = document_->FindSection(Раздел);
    if (section == nullptr) {
        return false;
    }
    auto& parameters = section->parameters;
    const auto kept = std::remove_if(
        parameters.begin(), parameters.end(),
        [&](const Parameter& parameter) { return parameter.name == НазваниеПараметра; });
    if (kept == parameters.end()) {
        return false;
    }
    parameters.erase(kept, parameters.end());
    return true;
}

bool clsINI::ПараметрДобавить(std::u16string_view Раздел, std::u16string_view НазваниеПараметра) {
    Section* section = Loaded().FindSection(Раздел);
    if (section == nullptr) {
        return false;
    }
    if (FindParameter(*section, НазваниеПараметра) != nullptr) {
        return false;
    }
    auto& parameters = section->parameters;
    if (parameters.size() >= kMaxEntries) {
        throw std::overflow_error("clsINI: the section holds 32767 parameters");
    }
    parameters.push_back({Text::Copy(НазваниеПараметра), Text{}});
    return true;
}

std::u16string clsINI::РазделНазвание(std::int16_t Раздел) const {
    const auto& sections = Loaded().sections;
    const std::size_t named = sections.size() - 1;
    if (Раздел == 0) {
        return CountText(named);
    }
    return std::u16string(sections[EntryIndex(Раздел, named) + 1].name.view());
}

bool clsINI::РазделПереименовать(std::u16string_view Раздел, std::u16string_view НовоеНазвание) {
    Document& document = Loaded();
    if (document.HasSection(НовоеНазвание)) {
        return false;
    }
    Section* section = document.FindSection(Раздел);
    if (section == nullptr) {
        return false;
    }
    section->name = Text::Copy(НовоеНазвание);
    return true;
}

bool clsINI::РазделУдалить(std::u16string_view НазваниеРаздела) noexcept {
    if (!document_) {
        return false;
    }
    auto& sections = document_->sections;
    // The unnamed section at position 0 stays whatever it is called.
    const auto found =
        std::find_if(sections.begin() + 1, sections.end(),
                     [&](const Section& section) { return section.name == НазваниеРаздела; });
    if (found == sections.end()) {
        return false;
    }
    sections.erase(found);
    return true;
}

bool clsINI::РазделДобавить(std::u16string_view НазваниеРаздела) {
    Document& document = Loaded();
    if (document.HasSection(НазваниеРаздела)) {
        return false;
    }
    if (document.sections.size() - 1 >= kMaxEntries) {
        throw std::overflow_error("clsINI: the document holds 32767 sections");
    }
    document.sections.push_back(Section{Text::Copy(НазваниеРаздела), {}, {}});
    return true;
}

std::u16string clsINI::ЗначениеПолучить(std::u16string_view Раздел,
                                        std::int16_t НомерЗначения) const {
    const Section* section = Loaded().FindSection(Раздел);
    if (section == nullptr) {
        return {};
    }
    if (НомерЗначения == 0) {
        return CountText(section->values.size());
    }
    return std::u16string(
        section->values[EntryIndex(НомерЗначения, section->values.size())].view());
}

bool clsINI::ЗначениеПоменять(std::u16string_view Раздел, std::int16_t НомерЗначения,
                              std::u16string_view НовоеЗначение) {
    Section* section = Loaded().FindSection(Раздел);
    if (section == nullptr) {
        return false;
    }
    section->values[EntryIndex(НомерЗначения, section->values.size())] = Text::Copy(НовоеЗначение);
    return true;
}

bool clsINI::ЗначениеУдалить(std::u16string_view Раздел, std::int16_t НомерЗначения) {
    Section* section = Loaded().FindSection(Раздел);
    if (section == nullptr) {
        return false;
    }
    auto& values = section->values;
    values.erase(values.begin() +
                 static_cast<std::ptrdiff_t>(EntryIndex(НомерЗначения, values.size())));
    return true;
}

bool clsINI::ЗначениеДобавить(std::u16string_view Раздел, std::u16string_view ТекстЗначения) {
    Section* section = Loaded().FindSection(Раздел);
    if (section == nullptr) {
        return false;
    }
    if (section->values.size() >= kMaxEntries) {
        throw std::overflow_error("clsINI: the section holds 32767 value lines");
    }
    section->values.push_back(Text::Copy(ТекстЗначения));
    return true;
}
