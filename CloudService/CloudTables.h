#pragma once
// The tables the service keeps per project, what a row of each must hold, and
// which member identifies a row and names it.
#include <cpprest/json.h>

#include <optional>
#include <string>

namespace duvo::cloud {

struct TableRule;

// A row's name as the duplicate check compares it: within one table and kind.
struct RowName {
    std::string kind;  // e.g. the configuration-tree group and whether a node is a material
    std::string text;
};

// Nullptr for a table the service does not keep.
const TableRule* FindTable(const std::string& name);
// The table of one combination category; nullptr for an unknown code.
const TableRule* FindCombinationTable(const std::string& categoryCode);

std::string TableName(const TableRule& rule);
// Tables that CreateList, EditList and RemoveList may name.
bool IsListTable(const TableRule& rule);
// Tables a patch may hold in "createList", "editList" and "removeList".
bool IsPatchTable(const TableRule& rule);
// Tables a patch may hold in "recoveryList".
bool IsRecoveryTable(const TableRule& rule);

// Nullopt when the row fits its table; otherwise why it does not.
std::optional<std::string> CheckRow(const TableRule& rule, const web::json::value& row);
// The identity of a row that passed CheckRow.
std::string RowId(const TableRule& rule, const web::json::value& row);
std::optional<RowName> NameOfRow(const TableRule& rule, const web::json::value& row);

// One path part of a file name: no folder, no drive, no dot names.
bool IsPlainFileName(const std::string& name);

}  // namespace duvo::cloud
