/*
 * Reads a record-definition file line by line and collects the field lines that belong to one
 * class; a file that can't be opened gives an empty list.
 */
#include "DeclaredFields.h"

#include <fstream>
#include <sstream>

#include "tesk/StringUtil.h"

namespace duvo::test {

std::vector<DeclaredField> DeclaredFields(const std::wstring& ddtPath, const std::string& classCode) {
    std::vector<DeclaredField> fields;
    std::ifstream in(tesk::StringUtil::ToUtf8(ddtPath));
    std::string line;
    bool inClass = false;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string word;
        words >> word;
        if (word == "class") {
            std::string code;
            words >> code;
            // Each class line sets the flag anew, so another class ends the collection. Within the
            // class, "field 12 items 40" gives id 12, type "items" and size 40.
            inClass = code == classCode;
        } else if (word == "field" && inClass) {
            DeclaredField field;
            words >> field.id >> field.type;
            if (field.type == "items" || field.type == "block") words >> field.size;
            fields.push_back(field);
        }
    }
    return fields;
}

}  // namespace duvo::test
