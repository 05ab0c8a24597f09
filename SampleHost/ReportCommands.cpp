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

// Every setting of one table, in the container's order.
void CollectTable(IDuvoDataset& dataset, DuvoProjectSettingTableId id, std::vector<SettingLine>& lines) {
    const int raw = static_cast<int>(id);
    auto line = [&](const char* kind, const std::wstring& settingId, const std::wstring& name) {
        lines.push_back({raw, kind, settingId, name});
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
        for (const auto* g : series->GetSerieGroupList()) line("serie group", g->GetId(), g->GetName());
    } else if (id == TableId_CircuitTemplate) {
        dataset.CollectData(false, {id});
        if (auto* templates = dataset.GetCircuitTemplateData()) {
            for (const auto* t : templates->GetCircuitTemplateList()) {
                line("circuit template", t->GetId(), t->GetSystemTypeName());
            }
        }
    }
}

}  // namespace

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

std::vector<SettingLine> CollectSettingLines(IDuvoDataset& dataset) {
    std::vector<SettingLine> lines;
    for (std::int32_t raw = 0; raw < TableId_Count; ++raw) {
        CollectTable(dataset, static_cast<DuvoProjectSettingTableId>(raw), lines);
    }
    return lines;
}

int ListSettings(IDuvoDataset& dataset) {
    std::printf("table\tkind\tid\tname\n");
    const std::vector<SettingLine> lines = CollectSettingLines(dataset);
    for (const SettingLine& line : lines) {
        std::printf("%d\t%s\t%s\t%s\n", line.table, line.kind, Narrow(line.id).c_str(), Narrow(line.name).c_str());
    }
    std::printf("settings listed: %zu\n", lines.size());
    return kExitOk;
}

}  // namespace duvo::host
