/*
 * Walks the table ids from 0 up to TableId_Count and prints either a count per table or one
 * tab-separated line per setting. For each id, ReportTable and ListTable ask the dataset's getters
 * in the same order and take the first container that comes back as the table's kind. The two
 * chains have to stay in step, or the report and the listing would disagree about a table. Circuit
 * templates are the last case and must be collected before they are read.
 */
#include "ReportCommands.h"

#include <cstdio>
#include <string>

#include "HostText.h"
#include "ICircuitTemplateData.h"
#include "IConnectorData.h"
#include "IDuvoProjectSettingCircuitTemplate.h"
#include "IMEPMaterialSerieData.h"
#include "IMaterialData.h"
#include "IProjectSettingConnectionSerie.h"
#include "IProjectSettingMEPMaterialSerie.h"
#include "IProjectSettingMEPMaterialSerieGroup.h"
#include "IProjectSettingMaterial.h"
#include "IProjectSettingSizeModule.h"
#include "IProjectSettingSystemType.h"
#include "ISizeModuleData.h"
#include "ISystemTypeData.h"

namespace duvo::host {
namespace {

// One line per setting of a table: table id, kind, id, name.
std::size_t ListTable(IDuvoDataset& dataset, DuvoProjectSettingTableId id) {
    std::size_t count = 0;
    const int raw = static_cast<int>(id);
    // Printing and counting happen together here, so the returned count equals the number of lines
    // printed.
    auto line = [&](const char* kind, const std::wstring& settingId, const std::wstring& name) {
        std::printf("%d\t%s\t%s\t%s\n", raw, kind, Narrow(settingId).c_str(), Narrow(name).c_str());
        ++count;
    };
    if (auto* systemTypes = dataset.GetSystemTypeData(id)) {
        for (const auto* s : systemTypes->GetSystemTypeList()) line("system type", s->GetId(), s->GetName());
    } else if (auto* connections = dataset.GetConnectionSerieData(id)) {
        for (const auto* c : connections->GetConnectionSerieList()) line("connection serie", c->GetId(), c->GetName());
    } else if (auto* sizeModules = dataset.GetSizeModuleData(id)) {
        for (const auto* m : sizeModules->GetSizeList()) line("size module", m->GetId(), m->GetName());
    } else if (auto* materials = dataset.GetMaterialData(id)) {
        for (const auto* m : materials->GetMaterialList()) line("material", m->GetId(), m->GetName());
    } else if (auto* series = dataset.GetMEPMaterialSerieData(id)) {
        for (const auto* s : series->GetSerieList()) line("MEP material serie", s->GetId(), s->GetName());
        // Groups add to the count here, while ReportTable keeps them apart: three series and two
        // groups list as 5 settings but are reported as 3 with 2 serie groups.
        for (const auto* g : series->GetSerieGroupList()) line("serie group", g->GetId(), g->GetName());
    } else if (id == TableId_CircuitTemplate) {
        // GetCircuitTemplateData takes no table id, so this call is what names the table, and it
        // has to come first.
        dataset.CollectData(false, {id});
        if (auto* templates = dataset.GetCircuitTemplateData()) {
            for (const auto* t : templates->GetCircuitTemplateList()) {
                // The name column carries the name of the template's system type.
                line("circuit template", t->GetId(), t->GetSystemTypeName());
            }
        }
    }
    return count;
}

}  // namespace

// When no getter gives a container, the defaults stay and the table is reported as "none" with 0.
TableReport ReportTable(IDuvoDataset& dataset, DuvoProjectSettingTableId id) {
    TableReport report;
    if (auto* systemTypes = dataset.GetSystemTypeData(id)) {
        report.kind = "system types";
        report.count = systemTypes->GetSystemTypeList().size();
    } else if (auto* connections = dataset.GetConnectionSerieData(id)) {
        report.kind = "connection series";
        report.count = connections->GetConnectionSerieList().size();
    } else if (auto* sizeModules = dataset.GetSizeModuleData(id)) {
        report.kind = "size modules";
        report.count = sizeModules->GetSizeList().size();
    } else if (auto* materials = dataset.GetMaterialData(id)) {
        report.kind = "materials";
        report.count = materials->GetMaterialList().size();
    } else if (auto* series = dataset.GetMEPMaterialSerieData(id)) {
        report.kind = "MEP material series";
        report.count = series->GetSerieList().size();
        report.groups = series->GetSerieGroupList().size();
        // Set even when there are no groups, so a serie table still prints "serie groups 0".
        report.hasGroups = true;
    } else if (id == TableId_CircuitTemplate) {
        // Circuit templates have no typed getter: the host collects them by id.
        dataset.CollectData(false, {id});
        if (auto* templates = dataset.GetCircuitTemplateData()) {
            report.kind = "circuit templates";
            report.count = templates->GetCircuitTemplateList().size();
        }
    }
    return report;
}

int ReportSettings(IDuvoDataset& dataset) {
    // TableId_Count is the exclusive end of the range. Tables without a container still get their
    // line.
    for (std::int32_t raw = 0; raw < TableId_Count; ++raw) {
        const TableReport report = ReportTable(dataset, static_cast<DuvoProjectSettingTableId>(raw));
        if (report.hasGroups) {
            std::printf("table %2d: %-20s %zu (serie groups %zu)\n", raw, report.kind, report.count, report.groups);
        } else {
            std::printf("table %2d: %-20s %zu\n", raw, report.kind, report.count);
        }
    }
    return kExitOk;
}

// Unlike ReportSettings, a table without settings leaves no line here. If nothing is found at all,
// the output is the heading and a total of 0.
int ListSettings(IDuvoDataset& dataset) {
    std::printf("table\tkind\tid\tname\n");
    std::size_t total = 0;
    for (std::int32_t raw = 0; raw < TableId_Count; ++raw) {
        total += ListTable(dataset, static_cast<DuvoProjectSettingTableId>(raw));
    }
    std::printf("settings listed: %zu\n", total);
    return kExitOk;
}

}  // namespace duvo::host
