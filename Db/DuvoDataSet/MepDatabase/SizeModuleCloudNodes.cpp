// Configuration-tree nodes of size modules: the size table of each kind in "content".
#include <cmath>
#include <cstdint>
#include <limits>

#include "MepProjectSettingHttpEncoders.h"

namespace duvo {
namespace {

// Values beyond the 32-bit range saturate and NaN goes as 0: a converted
// out-of-range value would be undefined.
template <typename Real>
std::int32_t ToInt32(Real value, bool nearest) {
    // NaN compares false with both limits below, so without this test it would reach the cast.
    if (std::isnan(value)) return 0;
    // The value is widened to double before rounding because both 32-bit limits are exact there,
    // while a float cannot hold 2147483647. Rounding to nearest takes halves away from zero (2.5
    // gives 3, -2.5 gives -3); the other mode cuts towards zero (2.9 gives 2, -2.9 gives -2).
    const double wide = nearest ? std::round(static_cast<double>(value)) : std::trunc(static_cast<double>(value));
    if (wide >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
    if (wide <= static_cast<double>(std::numeric_limits<std::int32_t>::min()))
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(wide);
}

// Four decimals of a double (roughness).
double FourDecimals(double value) {
    // For example 0.04567 scales to 456.7, rounds to 457 and goes out as 0.0457. The scaled value
    // has to fit 32 bits, so results stop at 214748.3647.
    return ToInt32(value * 10000.0, true) / 10000.0;
}

// Three decimals of a single-precision size, scaled in single precision.
double ThreeDecimals(float value) {
    // The division is in double, which drops the single-precision tail: 21.3f scales to 21300 and
    // goes out as the double nearest to 21.3. Results stop at 2147483.647.
    return ToInt32(value * 1000.0f, true) / 1000.0;
}

// As ThreeDecimals, but divided in single precision: duct sizes go with the
// single-precision value widened to double.
double ThreeDecimalsInSingle(float value) {
    // The same 21.3f gives 21300.0f / 1000.0f, which is 21.3f again and widens to about
    // 21.2999992. Dividing by a double here would change the numbers sent for ducts.
    return static_cast<double>(static_cast<float>(ToInt32(value * 1000.0f, true)) / 1000.0f);
}

web::json::value Number(double value) {
    return web::json::value::number(value);
}

// "sizeList": one object per size record, in list order.
template <typename Record, typename MakeItem>
web::json::value SizeList(const std::vector<Record>& records, MakeItem makeItem) {
    // The array gets its full length first, so each index below hits an existing slot. No records
    // give an empty array, not null.
    web::json::value sizes = web::json::value::array(records.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
        web::json::value item = web::json::value::object();
        makeItem(records[i], item);
        sizes[i] = std::move(item);
    }
    return sizes;
}

web::json::value PipeContent(const IProjectSettingSizeModule& module) {
    web::json::value content = web::json::value::object();
    content["roughness"] = Number(FourDecimals(module.GetRoughness()));
    content["sizeList"] = SizeList(module.GetPipeSizeList(), [](const ProjectSettingPipeSize& size, auto& item) {
        item["DN"] = Number(ThreeDecimals(size.DN));
        item["OD"] = Number(ThreeDecimals(size.OD));
        item["ID"] = Number(ThreeDecimals(size.ID));
        item["Thickness"] = Number(ThreeDecimals(size.Thickness));
    });
    return content;
}

web::json::value DuctContent(const IProjectSettingSizeModule& module) {
    // A module may have no material; the series text is then empty.
    const IProjectSettingMaterial* material = module.GetMaterial();
    web::json::value content = web::json::value::object();
    content["shape"] = web::json::value::number(static_cast<std::int32_t>(module.GetDuctShape()));
    // The material's name, not its id.
    content["series"] = JsonText(material ? material->GetName() : L"");
    content["systemPress"] = web::json::value::number(static_cast<std::int32_t>(module.GetPressureGrade()));
    content["sizeList"] = SizeList(module.GetDuctSizeList(), [](const ProjectSettingDuctSize& size, auto& item) {
        item["Size"] = Number(ThreeDecimalsInSingle(size.Size));
        item["Thickness"] = Number(ThreeDecimalsInSingle(size.Thickness));
    });
    return content;
}

// Tray sizes live in the module's duct size list. Just the size is sent, without a thickness, and
// it is divided in double, unlike a duct's.
web::json::value CableTrayContent(const IProjectSettingSizeModule& module) {
    web::json::value content = web::json::value::object();
    content["type"] = web::json::value::number(static_cast<std::int32_t>(module.GetCableTrayShape()));
    content["sizeList"] = SizeList(module.GetDuctSizeList(), [](const ProjectSettingDuctSize& size, auto& item) {
        item["Size"] = Number(ThreeDecimals(size.Size));
    });
    return content;
}

// Conduits share the pipe size list but send neither roughness nor thickness.
web::json::value ConduitContent(const IProjectSettingSizeModule& module) {
    web::json::value content = web::json::value::object();
    content["sizeList"] = SizeList(module.GetPipeSizeList(), [](const ProjectSettingPipeSize& size, auto& item) {
        // A conduit's nominal size is a whole number: cut, not rounded.
        item["DN"] = web::json::value::number(ToInt32(size.DN, false));
        item["OD"] = Number(ThreeDecimals(size.OD));
        item["ID"] = Number(ThreeDecimals(size.ID));
    });
    return content;
}

web::json::value CableContent(const IProjectSettingSizeModule& module) {
    web::json::value content = web::json::value::object();
    // Here "series" is the number of the cable material, while a duct sends a text under the same
    // key.
    content["series"] = web::json::value::number(static_cast<std::int32_t>(module.GetCableMaterial()));
    content["currentUseTemperature"] =
        web::json::value::number(static_cast<std::int32_t>(module.GetCableEnvironmentTemperature()));
    // Every temperature, not only the module's own.
    content["sizeList"] =
        SizeList(module.GetCableSpecificationList(), [](const ProjectSettingCableSpec& spec, auto& item) {
            // The area goes as text; current and temperature go as stored, without the rounding
            // used for sizes.
            item["area"] = JsonText(spec.area);
            item["current"] = web::json::value::number(spec.current);
            item["temperature"] = web::json::value::number(spec.temperature);
        });
    return content;
}

// The kind comes from the caller and not from the module, so it must match the lists the module
// fills. A kind outside these five gets null content.
web::json::value SizeModuleContent(const IProjectSettingSizeModule& module, int kind) {
    switch (kind) {
        case MEPObjectType_Pipe:
            return PipeContent(module);
        case MEPObjectType_Duct:
            return DuctContent(module);
        case MEPObjectType_CableTray:
            return CableTrayContent(module);
        case MEPObjectType_Conduit:
            return ConduitContent(module);
        case MEPObjectType_Cable:
            return CableContent(module);
        default:
            return web::json::value::null();
    }
}

}  // namespace

web::json::value GetCreatedOrEditedSizeModelListJasonValue(
    bool wrapEdited, bool isCreated, std::wstring groupName, int kind,
    std::vector<tesk::OwnerPtr<IProjectSettingSizeModule>> modules) {
    return EncodeCloudRows(
        wrapEdited, isCreated, modules, L"duvo::GetCreatedOrEditedSizeModelListJasonValue", L"pSize为空！",
        [&groupName, kind](const IProjectSettingSizeModule& module) {
            // Looked up for every kind: the material's id goes into the node itself, while its
            // name appears in duct content alone. Without a material the id is empty.
            const IProjectSettingMaterial* material = module.GetMaterial();
            // A cable module is known by its cable-spec type name.
            const std::wstring text = kind == MEPObjectType_Cable ? module.GetCableSpecTypeName() : module.GetName();
            return ConfigTreeNode(module.GetId(), text, groupName, module.GetCreateTime(),
                                  SizeModuleContent(module, kind), material ? material->GetId() : L"");
        });
}

}  // namespace duvo
