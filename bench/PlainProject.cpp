// The plain-SQLite floor of the record store: the same settings as rows of one
// table per kind, items packed as the record file packs them, texts in UTF-8.
#include <sqlite3.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "BenchProject.h"
#include "DuvoCategoryInfoUtilsHandler.h"
#include "DuvoComponentSqlUtil.h"
#include "IDuvoProjectSettingComponent.h"
#include "PlainSql.h"
#include "tesk/StringUtil.h"

namespace fs = std::filesystem;

namespace duvo::bench {
namespace {

// Readers fetch four-byte floats at offsets 0, 4, 8 and 12 of an item, so the second item's DN
// sits at byte 16 and its OD at byte 20. Put copies as many bytes as its argument's type has, so a
// field of another width would run into its neighbour.
std::string PipeSizeItems(const IProjectSettingSizeModule& module) {
    const auto& sizes = module.GetPipeSizeList();
    std::string items(sizes.size() * kPipeItem, '\0');
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        Put(items, i * kPipeItem, sizes[i].DN);
        Put(items, i * kPipeItem + 4, sizes[i].OD);
        Put(items, i * kPipeItem + 8, sizes[i].ID);
        Put(items, i * kPipeItem + 12, sizes[i].Thickness);
    }
    return items;
}

// A cable item is 50 bytes of text, the current at 50 and a two-byte temperature at 54, which adds
// up to the 56 of kCableItem. The cast fixes the temperature's width; a wider integer in the last
// item would be copied past the end of the string.
std::string CableSpecItems(const IProjectSettingSizeModule& module) {
    const auto& specs = module.GetCableSpecificationList();
    std::string items(specs.size() * kCableItem, '\0');
    for (std::size_t i = 0; i < specs.size(); ++i) {
        PutAnsi(items, i * kCableItem, 50, specs[i].area);
        Put(items, i * kCableItem + 50, specs[i].current);
        Put(items, i * kCableItem + 54, static_cast<std::int16_t>(specs[i].temperature));
    }
    return items;
}

// An item holds the category code (50 bytes), part type and rule group (4 each), component id (40)
// and the two limits (4 each), 106 bytes together. DecodeFittings reads the same offsets, so the
// two must change together. Each product must carry a component, because the code and the id come
// from it.
std::string FittingItems(const IProjectSettingConnectionSerie& connection) {
    const auto fittings = connection.GetProducts();
    // The zero fill is what ends the text fields, since PutAnsi copies characters without writing
    // a terminator.
    std::string items(fittings.size() * kFittingItem, '\0');
    for (std::size_t i = 0; i < fittings.size(); ++i) {
        const std::size_t at = i * kFittingItem;
        PutAnsi(items, at, 50, fittings[i].m_pComponent->GetCategoryCode());
        Put(items, at + 50, static_cast<std::int32_t>(fittings[i].m_partType));
        Put(items, at + 54, static_cast<std::int32_t>(fittings[i].m_ruleGroupType));
        PutAnsi(items, at + 58, 40, fittings[i].m_pComponent->GetId());
        Put(items, at + 98, static_cast<float>(fittings[i].m_min));
        Put(items, at + 102, static_cast<float>(fittings[i].m_max));
    }
    return items;
}

// The ids go into one column, parted by newlines: "a" and "b" become "a\nb". An id must therefore
// hold no newline itself, or the reader would split it in two. An empty list gives an empty text,
// which the reader takes as no ids.
std::wstring Joined(const std::vector<std::wstring>& ids) {
    std::wstring text;
    for (const std::wstring& id : ids) text += (text.empty() ? L"" : L"\n") + id;
    return text;
}

}  // namespace

// Both files must be free of these tables beforehand, since the schemas create them
// unconditionally and a failed statement aborts. Running the schema and all inserts inside one
// transaction per file spares a commit for each row.
void PlainWrite(const Project& project, const fs::path& file, const fs::path& statusFile) {
    sqlite3* db = Open(file, true);
    sqlite3* log = Open(statusFile, true);
    Exec(db, "BEGIN EXCLUSIVE");
    Exec(log, "BEGIN EXCLUSIVE");
    Exec(db, kSettingsSchema);
    Exec(log, kStatusSchema);
    {
        // The tables have to exist before these statements are prepared, so the schemas run first.
        // The enclosing block finalizes the statements before the commits and closes below;
        // sqlite3_close refuses a connection that still has live statements.
        Statement psi(db, "INSERT OR REPLACE INTO psi VALUES(?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12)");
        Statement mts(db, "INSERT OR REPLACE INTO mts VALUES(?1,?2,?3,?4)");
        Statement sms(db, "INSERT OR REPLACE INTO sms VALUES(?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11)");
        Statement cos(db, "INSERT OR REPLACE INTO cos VALUES(?1,?2,?3,?4,?5)");
        Statement msg(db, "INSERT OR REPLACE INTO msg VALUES(?1,?2,?3,?4)");
        Statement sys(db, "INSERT OR REPLACE INTO sys VALUES(?1,?2,?3,?4,?5,?6,?7,?8,?9,?10)");
        // The fixed 1 in the status column is the value PatchStatements::Created looks for when it
        // gathers the ids for a patch.
        Statement status(log, "INSERT OR REPLACE INTO status VALUES(?1,?2,1,?3,?4)");
        auto note = [&status](const char* cls, const std::wstring& id, int type, int discipline) {
            status.Ascii(1, cls).Text(2, id).Int(3, type).Int(4, discipline).Run();
        };
        for (const auto& module : project.sizeModules) {
            const bool cable = module->GetMEPType() == MEPObjectType_Cable;
            psi.Text(1, module->GetId())
                .Text(2, module->GetName())
                .Int(3, module->GetMEPType())
                .Int(4, module->GetDisciplineId())
                .Real(5, static_cast<double>(module->GetCreateTime()));
            // The table holds pipe and cable modules alike, and each branch binds the columns of
            // the other kind as NULL. Bindings survive a reset, so without this a pipe row
            // following a cable row would inherit its spec type and specs.
            if (cable) {
                psi.Null(6).Null(7).Null(8).Text(9, module->GetCableSpecTypeName());
                psi.Int(10, module->GetCableEnvironmentTemperature()).Int(11, module->GetCableMaterial());
                // The temporary blob is bound by pointer and lives until the end of the full
                // expression, so Run has to stay in the same chain.
                psi.Blob(12, CableSpecItems(*module)).Run();
            } else {
                // A named string is needed here because Blob keeps a pointer to the bytes and the
                // row is not run until several statements later.
                const std::string sizes = PipeSizeItems(*module);
                psi.Real(6, module->GetRoughness()).Blob(7, sizes);
                const IProjectSettingMaterial* material = module->GetMaterial();
                if (material) {
                    psi.Text(8, material->GetId());
                } else {
                    psi.Null(8);
                }
                psi.Null(9).Null(10).Null(11).Null(12).Run();
                // The material gets its own row, keyed by id. When several modules share one
                // material it is written again for each of them, and the replacing insert leaves a
                // single row with the last values.
                if (material) {
                    mts.Text(1, material->GetId())
                        .Text(2, material->GetName())
                        .Int(3, material->GetMEPType())
                        .Int(4, material->GetDisciplineId())
                        .Run();
                }
            }
            note("PSI", module->GetId(), module->GetMEPType(), module->GetDisciplineId());
        }
        for (const auto& serie : project.series) {
            const IProjectSettingSizeModule* module = serie->GetSizeModule();
            const IProjectSettingConnectionSerie* connection = serie->GetConnectionSerie();
            const IProjectSettingMEPMaterialSerieGroup* group = serie->GetSerieGroup();
            // The sizes are narrowed to float before being bound to REAL columns, so the stored
            // double carries float precision: 0.1 is kept as about 0.100000001.
            sms.Text(1, serie->GetId())
                .Text(2, serie->GetName())
                .Real(3, static_cast<float>(serie->GetMinSize()))
                .Real(4, static_cast<float>(serie->GetMaxSize()))
                .Int(5, serie->GetMEPType())
                .Int(6, serie->GetDisciplineId())
                .Real(7, static_cast<double>(serie->GetCreateTime()))
                .Int(8, serie->GetJunctionType());
            // Bindings outlive a reset, so a part the serie lacks is bound as NULL.
            module ? sms.Text(9, module->GetId()) : sms.Null(9);
            connection ? sms.Text(10, connection->GetId()) : sms.Null(10);
            group ? sms.Text(11, group->GetId()) : sms.Null(11);
            sms.Run();
            if (connection) {
                const std::string fittings = FittingItems(*connection);
                cos.Text(1, connection->GetId())
                    .Text(2, connection->GetName())
                    .Int(3, connection->GetConnectionType())
                    .Int(4, connection->GetObjectType())
                    .Blob(5, fittings)
                    .Run();
            }
            if (group) {
                // The group row takes its type and discipline from the serie, not from the group.
                // If several series share a group, the one written last decides both values.
                msg.Text(1, group->GetId())
                    .Text(2, group->GetName())
                    .Int(3, serie->GetMEPType())
                    .Int(4, serie->GetDisciplineId())
                    .Run();
            }
            note("SMS", serie->GetId(), serie->GetMEPType(), serie->GetDisciplineId());
        }
        for (const auto& systemType : project.systemTypes) {
            // Both id lists are stored in the order their containers yield them. For cables the
            // map key is ignored and the module's own id is kept.
            std::vector<std::wstring> serieIds;
            for (const auto* serie : systemType->GetSystemMaterialSerieList()) serieIds.push_back(serie->GetId());
            std::vector<std::wstring> cableIds;
            for (const auto& [name, module] : systemType->GetCableSpecTypeList()) cableIds.push_back(module->GetId());
            sys.Text(1, systemType->GetId())
                .Text(2, systemType->GetName())
                .Text(3, systemType->GetCode())
                .Real(4, static_cast<double>(systemType->GetCreateTime()))
                .Text(5, systemType->GetDescription())
                .Int(6, systemType->GetClassification())
                .Int(7, systemType->GetDisciplineId())
                .Int(8, systemType->GetMEPType())
                .Text(9, Joined(serieIds))
                .Text(10, Joined(cableIds))
                .Run();
            note("SYS", systemType->GetId(), systemType->GetMEPType(), systemType->GetDisciplineId());
        }
    }
    Exec(log, "COMMIT");
    Exec(db, "COMMIT");
    sqlite3_close(log);
    sqlite3_close(db);
}

namespace {

// Walks the plumbing pipe system types and, for each, its series with their parts,
// handing the rows to the builder.
template <class Builder>
void WalkPipeSystemTypes(const fs::path& file, Builder& builder) {
    // The file must already exist, since a read-only open does not create it. The transaction
    // keeps the many small lookups on one snapshot and avoids taking a lock for each.
    sqlite3* db = Open(file, false);
    Exec(db, "BEGIN");
    {
        // The index on discipline and mep_type matches this filter, and SQLite keeps equal index
        // keys in rowid order, so the sort needs no extra pass. Column numbers used by the
        // builders follow these select lists, so a new column belongs at the end.
        Statement sys(db,
                      "SELECT id, name, code, created, description, classification, discipline, mep_type, serie_ids"
                      " FROM sys WHERE discipline=?1 AND mep_type=?2 ORDER BY rowid");
        Statement sms(db,
                      "SELECT id, name, min_size, max_size, mep_type, discipline, created, junction, psi_id, cos_id,"
                      " msg_id FROM sms WHERE id=?1");
        Statement psi(db,
                      "SELECT id, name, mep_type, discipline, created, roughness, sizes, material_id FROM psi"
                      " WHERE id=?1");
        Statement mts(db, "SELECT id, name, mep_type, discipline FROM mts WHERE id=?1");
        Statement cos(db, "SELECT id, name, connector, object_type, fittings FROM cos WHERE id=?1");
        Statement msg(db, "SELECT id, name, mep_type, discipline FROM msg WHERE id=?1");
        sys.Int(1, MEPDiscipline_Plumbing).Int(2, MEPObjectType_Pipe);
        // Follows a reference from the current row of one statement to a row of another. A NULL
        // reference counts as absent without running a query, and an id with no matching row gives
        // false as well.
        auto find = [](Statement& st, const Statement& from, int column) {
            if (from.IsNull(column)) return false;
            const std::string id = from.ColumnBytes(column);
            return st.Find(id.data(), static_cast<int>(id.size()));
        };
        // The outer statement stays on its row while the other five are reset and rerun for each
        // serie. They are separate statements, so the lookups do not disturb this loop.
        while (sys.Step()) {
            builder.SystemType(sys);
            const std::string ids = sys.ColumnBytes(8);
            // Splits the joined ids in place. For "a\nbc" the passes cover bytes 0 to 1 and 2 to
            // 4, then start becomes 5 and the loop ends. An empty text gives no pass.
            for (std::size_t start = 0; start < ids.size();) {
                std::size_t end = ids.find('\n', start);
                if (end == std::string::npos) end = ids.size();
                // An id without a row is passed over, so the builder sees just the series that
                // exist.
                if (sms.Find(ids.data() + start, static_cast<int>(end - start))) {
                    const bool hasModule = find(psi, sms, 8);
                    // The module must be found first: its row supplies the material id in column
                    // 7, and without that row there is nothing to read. The short circuit keeps
                    // this order.
                    const bool hasMaterial = hasModule && find(mts, psi, 7);
                    const bool hasConnection = find(cos, sms, 9);
                    const bool hasGroup = find(msg, sms, 10);
                    // A null pointer tells the builder that a part is absent. The statements stand
                    // on their rows only until the next lookup, so the builder has to copy what it
                    // wants during this call.
                    builder.Serie(sms, hasModule ? &psi : nullptr, hasMaterial ? &mts : nullptr,
                                  hasConnection ? &cos : nullptr, hasGroup ? &msg : nullptr);
                }
                start = end + 1;
            }
            // This comes after the last serie, so a builder may give the finished system type away
            // here.
            builder.EndSystemType();
        }
    }
    Exec(db, "COMMIT");
    sqlite3_close(db);
}

// One decoded item of a fittings blob, with texts widened and numbers in the widths they have in
// the blob. ObjectBuilder, by way of AddFittings, and RowSummer both take their fittings in this
// form.
struct PlainFitting {
    std::int32_t partType = 0;
    std::int32_t ruleGroup = 0;
    std::wstring categoryCode;
    std::wstring componentId;
    float min = 0;
    float max = 0;
};

// The length stops at the first zero byte or at the field size, whichever comes first, so a
// completely filled field does not read on into the next one.
std::wstring AnsiField(const std::string& bytes, std::size_t at, std::size_t size) {
    const char* begin = bytes.data() + at;
    // The converter is built once per thread and reused, which keeps its set-up out of the cost of
    // each field.
    thread_local AnsiText converter(tesk::StringUtil::AnsiCodePage());
    return converter.From(begin, strnlen(begin, size));
}

// The fittings of a fittings blob, those with a negative part type left out.
std::vector<PlainFitting> DecodeFittings(const std::string& bytes) {
    std::vector<PlainFitting> fittings;
    // The bound admits whole items and ignores a trailing fragment: 230 bytes hold two items of
    // 106, and the last 18 bytes are left alone.
    for (std::size_t at = 0; at + kFittingItem <= bytes.size(); at += kFittingItem) {
        PlainFitting f;
        f.partType = Get<std::int32_t>(bytes, at + 50);
        // The test comes before the two text conversions, so a dropped item costs no more than one
        // integer read.
        if (f.partType < 0) continue;
        f.ruleGroup = Get<std::int32_t>(bytes, at + 54);
        f.categoryCode = AnsiField(bytes, at, 50);
        f.componentId = AnsiField(bytes, at + 58, 40);
        f.min = Get<float>(bytes, at + 98);
        f.max = Get<float>(bytes, at + 102);
        fittings.push_back(std::move(f));
    }
    return fittings;
}

}  // namespace

// Resolves each decoded fitting to a component by category code and id, and adds a clone of it to
// the connection. Fittings whose category or component is not found are left out silently, so the
// connection may end up with fewer fittings than the blob has.
void AddFittings(IProjectSettingConnectionSerie& connection, const std::string& bytes,
                 const std::wstring& componentDbPath) {
    const std::vector<PlainFitting> fittings = DecodeFittings(bytes);
    // With no fittings the category utilities and the component database are not touched.
    if (fittings.empty()) return;
    IDuvoCategoryInfoUtils* utils = DuvoCategoryInfoUtilsHandler::Get().GetUtils();
    if (!utils) return;
    // Caches the components of each category by id for the length of this call, so ten fittings of
    // one category cost one read of the component database.
    std::map<std::wstring, std::map<std::wstring, tesk::OwnerPtr<IDuvoProjectSettingComponent>>> byCategory;
    for (const PlainFitting& f : fittings) {
        auto found = byCategory.find(f.categoryCode);
        if (found == byCategory.end()) {
            // The empty entry goes in before the category is looked up. A code that cannot be
            // resolved is thus remembered too, and later fittings with it do not repeat the
            // search.
            found = byCategory
                        .emplace(f.categoryCode, std::map<std::wstring, tesk::OwnerPtr<IDuvoProjectSettingComponent>>())
                        .first;
            tesk::OwnerPtr<IDuvoCategoryInfo> category;
            if (utils->FindCategoryByCode(f.categoryCode, category) && category) {
                std::vector<tesk::OwnerPtr<IDuvoProjectSettingComponent>> list;
                DuvoComponentSqlUtil::ReadComponentListWithCondition(componentDbPath, category.get(), {}, list, true);
                for (auto& component : list) {
                    // The id is copied before the component's owner is moved into the map. If two
                    // components share an id, emplace keeps the first.
                    const std::wstring id = component->GetId();
                    found->second.emplace(id, std::move(component));
                }
            }
        }
        const auto component = found->second.find(f.componentId);
        if (component == found->second.end()) continue;
        // The cached component has to stay in the map for later fittings with the same id, so the
        // connection is given a clone.
        tesk::OwnerPtr<IDuvoProjectSettingComponent> copy = component->second->Clone();
        connection.AddFitting(static_cast<FittingPartType>(f.partType),
                              static_cast<RoutingPreferenceRuleGroupType>(f.ruleGroup), copy, f.min, f.max);
    }
}

namespace {

// Builds the setting objects the record store builds, through the same factory.
struct ObjectBuilder {
    // This is a reference, so the caller's vector must outlive the builder. Finished system types
    // are appended, and what the vector already holds stays.
    std::vector<tesk::OwnerPtr<IProjectSettingSystemType>>& out;
    std::wstring componentDbPath;
    // The system type under construction: SystemType creates it, Serie adds to it and
    // EndSystemType moves it out. The calls must come in that order, as WalkPipeSystemTypes makes
    // them.
    tesk::OwnerPtr<IProjectSettingSystemType> current;

    void SystemType(const Statement& st) {
        current = Factory().CreateSystemType();
        std::wstring text = st.ColumnText(0);
        current->SetId(text);
        text = st.ColumnText(1);
        current->SetName(text);
        text = st.ColumnText(2);
        current->SetCode(text);
        // Creation times are stored as REAL and turned back into integers here. A double holds
        // whole numbers exactly up to 2^53, so values within that range return unchanged.
        current->SetCreateTime(static_cast<std::int64_t>(st.ColumnReal(3)));
        text = st.ColumnText(4);
        current->SetDescription(text);
        current->SetClassification(static_cast<MEPSystemClassification>(st.ColumnInt(5)));
        current->SetDisciplineId(static_cast<MEPDisciplineId>(st.ColumnInt(6)));
        current->SetMEPType(static_cast<DuvoProjectSettingMEPObjectType>(st.ColumnInt(7)));
    }

    // Builds one serie from the rows it is given and leaves out the parts whose pointer is null.
    // Each part is filled before it is set on its owner, and the serie joins the current system
    // type last.
    void Serie(const Statement& sms, const Statement* psi, const Statement* mts, const Statement* cos,
               const Statement* msg) {
        tesk::OwnerPtr<IProjectSettingMEPMaterialSerie> serie = Factory().CreateMEPMaterialSerie();
        std::wstring text = sms.ColumnText(0);
        serie->SetId(text);
        text = sms.ColumnText(1);
        serie->SetName(text);
        serie->SetMinSize(sms.ColumnReal(2));
        serie->SetMaxSize(sms.ColumnReal(3));
        serie->SetMEPType(static_cast<DuvoProjectSettingMEPObjectType>(sms.ColumnInt(4)));
        serie->SetDisciplineId(static_cast<MEPDisciplineId>(sms.ColumnInt(5)));
        serie->SetCreateTime(static_cast<std::int64_t>(sms.ColumnReal(6)));
        serie->SetJunctionType(static_cast<PreferredJunctionType>(sms.ColumnInt(7)));
        if (psi) {
            tesk::OwnerPtr<IProjectSettingSizeModule> module = Factory().CreateSizeModule();
            text = psi->ColumnText(0);
            module->SetId(text);
            text = psi->ColumnText(1);
            module->SetName(text);
            module->SetDisciplineId(static_cast<MEPDisciplineId>(psi->ColumnInt(3)));
            module->SetMEPType(static_cast<DuvoProjectSettingMEPObjectType>(psi->ColumnInt(2)));
            module->SetCreateTime(static_cast<std::int64_t>(psi->ColumnReal(4)));
            module->SetRoughness(psi->ColumnReal(5));
            const std::string sizes = psi->ColumnBytes(6);
            for (std::size_t at = 0; at + kPipeItem <= sizes.size(); at += kPipeItem) {
                // The blob holds DN, OD, ID and Thickness in that order, while this list wants ID
                // first and DN third, so the offsets run 8, 4, 0, 12.
                module->AddPipeSize({Get<float>(sizes, at + 8), Get<float>(sizes, at + 4), Get<float>(sizes, at),
                                     Get<float>(sizes, at + 12)});
            }
            // The material belongs to the size module, so it is handled inside the module's branch
            // and set before the module goes to the serie.
            if (mts) {
                tesk::OwnerPtr<IProjectSettingMaterial> material = Factory().CreateMaterial();
                text = mts->ColumnText(0);
                material->SetId(text);
                text = mts->ColumnText(1);
                material->SetName(text);
                material->SetMEPType(static_cast<DuvoProjectSettingMEPObjectType>(mts->ColumnInt(2)));
                material->SetDisciplineId(static_cast<MEPDisciplineId>(mts->ColumnInt(3)));
                module->SetMaterial(std::move(material));
            }
            serie->SetSizeModule(module);
        }
        if (cos) {
            tesk::OwnerPtr<IProjectSettingConnectionSerie> connection = Factory().CreateConnectionSerie();
            text = cos->ColumnText(0);
            connection->SetId(text);
            text = cos->ColumnText(1);
            connection->SetName(text);
            connection->SetConnectionType(static_cast<MEPConnectorType>(cos->ColumnInt(2)));
            connection->SetObjectType(static_cast<DuvoProjectSettingMEPObjectType>(cos->ColumnInt(3)));
            AddFittings(*connection, cos->ColumnBytes(4), componentDbPath);
            serie->SetConnectionSerie(connection);
        }
        if (msg) {
            tesk::OwnerPtr<IProjectSettingMEPMaterialSerieGroup> group = Factory().CreateMEPMaterialSerieGroup();
            text = msg->ColumnText(0);
            group->SetId(text);
            text = msg->ColumnText(1);
            group->SetName(text);
            group->SetMEPType(static_cast<DuvoProjectSettingMEPObjectType>(msg->ColumnInt(2)));
            group->SetDisciplineId(static_cast<MEPDisciplineId>(msg->ColumnInt(3)));
            serie->SetSerieGroup(std::move(group));
        }
        current->AddSystemMaterialSerie(serie);
    }

    // The move hands ownership to the output vector and leaves current empty until the next
    // SystemType call.
    void EndSystemType() { out.push_back(std::move(current)); }
};

// Decodes every value the objects would take into locals only.
struct RowSummer {
    // Gathers something from each decoded value so that the decoding has a visible result. It is
    // no checksum, because fractions are dropped on the way and different rows can give the same
    // total.
    long long sum = 0;

    void Texts(const Statement& st, std::initializer_list<int> columns) {
        for (int c : columns) sum += static_cast<long long>(st.ColumnText(c).size());
    }
    // Integer columns are read as doubles too, which SQLite converts, and each value is truncated
    // before it is added.
    void Numbers(const Statement& st, std::initializer_list<int> columns) {
        for (int c : columns) sum += static_cast<long long>(st.ColumnReal(c));
    }
    void SystemType(const Statement& st) {
        Texts(st, {0, 1, 2, 4});
        Numbers(st, {3, 5, 6, 7});
    }
    void Serie(const Statement& sms, const Statement* psi, const Statement* mts, const Statement* cos,
               const Statement* msg) {
        Texts(sms, {0, 1});
        Numbers(sms, {2, 3, 4, 5, 6, 7});
        if (psi) {
            Texts(*psi, {0, 1});
            Numbers(*psi, {2, 3, 4, 5});
            const std::string sizes = psi->ColumnBytes(6);
            for (std::size_t at = 0; at + kPipeItem <= sizes.size(); at += kPipeItem) {
                // The four floats are added first and truncated once: 1.5, 2.25, 1 and 0.5 make
                // 5.25 and add 5.
                sum += static_cast<long long>(Get<float>(sizes, at) + Get<float>(sizes, at + 4) +
                                              Get<float>(sizes, at + 8) + Get<float>(sizes, at + 12));
            }
        }
        if (mts) {
            Texts(*mts, {0, 1});
            Numbers(*mts, {2, 3});
        }
        if (cos) {
            Texts(*cos, {0, 1});
            Numbers(*cos, {2, 3});
            // The blob is decoded just as for the objects, but no component is looked up, so the
            // component database plays no part in this sum.
            for (const PlainFitting& f : DecodeFittings(cos->ColumnBytes(4))) {
                sum += f.partType + f.ruleGroup + static_cast<long long>(f.categoryCode.size() + f.componentId.size()) +
                       static_cast<long long>(f.min + f.max);
            }
        }
        if (msg) {
            Texts(*msg, {0, 1});
            Numbers(*msg, {2, 3});
        }
    }
    // Nothing is held per system type, but the walk calls this on whichever builder it gets.
    void EndSystemType() {}
};

}  // namespace

// Appends the pipe system types of the file to the vector as complete objects, with fittings
// resolved through the component database at the given path.
void PlainCollect(const fs::path& file, const std::wstring& componentDbPath,
                  std::vector<tesk::OwnerPtr<IProjectSettingSystemType>>& out) {
    ObjectBuilder builder{out, componentDbPath, {}};
    WalkPipeSystemTypes(file, builder);
}

// Makes the same walk over the same rows as PlainCollect but creates no setting objects, so the
// difference in time between the two is the cost of objects and component lookups.
long long PlainRowsOnly(const fs::path& file) {
    RowSummer summer;
    WalkPipeSystemTypes(file, summer);
    return summer.sum;
}

}  // namespace duvo::bench
