#pragma once
// Pieces shared by the Tabkit sources; not part of the public interface.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tabkit {

// --- text -------------------------------------------------------------------
// Wide text to UTF-8 and back. Code units that are not valid Unicode scalars
// (lone surrogates, values above U+10FFFF on 32-bit wchar_t) are carried in the
// generalised UTF-8 form so that every wide text comes back unit for unit.
std::string toUtf8(const wchar_t* text, std::size_t length);
void appendUtf8(std::string& out, const wchar_t* text, std::size_t length);
inline std::string toUtf8(const std::wstring& text) {
    return toUtf8(text.data(), text.size());
}
std::wstring fromUtf8(const char* bytes, std::size_t length);
inline std::wstring fromUtf8(const std::string& bytes) {
    return fromUtf8(bytes.data(), bytes.size());
}
bool isValidUtf8(const char* bytes, std::size_t length);
std::wstring widenNarrow(const char* narrow);  // UTF-8 when valid, else Latin-1

// --- definition file ------------------------------------------------------------
enum class FieldType : std::uint8_t {
    Byte = 1,
    Short = 2,
    Long = 3,
    Float = 4,
    FloatArray = 5,
    Double = 6,
    Text = 7,
    TextArray = 8,
    Items = 9,
    Block = 10,
};
constexpr std::uint8_t kMaxFieldType = 10;

struct FieldDef {
    std::uint16_t id = 0;
    FieldType type = FieldType::Byte;
    std::uint32_t size = 0;  // item size (Items) or block size (Block)
    std::string name;
};

struct ClassDef {
    char code[4] = {0, 0, 0, 0};
    std::vector<FieldDef> fields;  // sorted by id
    const FieldDef* find(std::uint16_t id) const;
};

struct Definition {
    std::vector<ClassDef> classes;
    const ClassDef* find(const char* code) const;  // code: three characters
};

enum class DefinitionStatus { Ok, Missing, Bad };

// Parses the definition text; on failure `error` says which line and why.
DefinitionStatus parseDefinition(const std::string& text, Definition& out, std::string& error);
// Loads a definition file, reusing an earlier parse while the file is unchanged.
DefinitionStatus loadDefinition(const std::string& path, std::shared_ptr<const Definition>& out, std::string& error);

}  // namespace tabkit
