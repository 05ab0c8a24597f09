/*
 * Lets a test make chosen create calls of the factory fail. The constructor remembers the
 * published factory and puts itself in its place, each create call either returns an empty handle
 * or is passed on, and the destructor publishes the remembered factory again. Code under test that
 * fetches the published factory meets the switch without knowing it.
 */
#pragma once
// Stands in for the published factory for the life of a scope: every slot goes to
// the add-in's factory except the ones told to fail, which give empty handles.
#include <set>
#include <string>
#include <utility>

#include "IDuvoDataSetFactory.h"
#include "IDuvoDataset.h"
#include "IDuvoProjectSettingCircuitTemplate.h"
#include "IProjectSettingConnectionSerie.h"
#include "IProjectSettingMEPMaterialSerie.h"
#include "IProjectSettingMEPMaterialSerieGroup.h"
#include "IProjectSettingMaterial.h"
#include "IProjectSettingSizeModule.h"
#include "IProjectSettingSystemMaterialSerie.h"
#include "IProjectSettingSystemType.h"

namespace duvo::test {

// The create calls that can be told to fail. Datasets, system material series and system types
// have no slot here: they give empty handles just when there is no factory behind the switch.
enum class FactorySlot { SizeModule, Material, ConnectionSerie, MEPMaterialSerie, SerieGroup, CircuitTemplate };

class FactorySwitch : public IDuvoDataSetFactory {
public:
    // With no published factory every slot fails.
    explicit FactorySwitch(std::set<FactorySlot> failing)
        : m_pReal(IDuvoDataSetFactory::m_pFactory), m_failing(std::move(failing)) {
        // Comes after the initialisers have read the old pointer; published earlier, the switch
        // would remember itself and pass calls on to itself without end.
        IDuvoDataSetFactory::m_pFactory = this;
    }
    // A copy would restore the published pointer a second time, at the end of its own life.
    FactorySwitch(const FactorySwitch&) = delete;
    FactorySwitch& operator=(const FactorySwitch&) = delete;
    // Puts back what was found, null included. Switches may be nested if they end in reverse
    // order; the inner one passes calls to the outer, so the failing slots of both apply.
    ~FactorySwitch() override { IDuvoDataSetFactory::m_pFactory = m_pReal; }

    tesk::OwnerPtr<IDuvoDataset> CreateDataset(std::wstring dataPath, std::wstring componentDbPath,
                                               std::wstring combinedProductDbPath,
                                               std::wstring binaryFileFolder) override {
        if (!m_pReal) return {};
        return m_pReal->CreateDataset(dataPath, componentDbPath, combinedProductDbPath, binaryFileFolder);
    }
    tesk::OwnerPtr<IProjectSettingSizeModule> CreateSizeModule() override {
        if (Fails(FactorySlot::SizeModule)) return {};
        return m_pReal->CreateSizeModule();
    }
    tesk::OwnerPtr<IProjectSettingMaterial> CreateMaterial() override {
        if (Fails(FactorySlot::Material)) return {};
        return m_pReal->CreateMaterial();
    }
    tesk::OwnerPtr<IProjectSettingConnectionSerie> CreateConnectionSerie() override {
        if (Fails(FactorySlot::ConnectionSerie)) return {};
        return m_pReal->CreateConnectionSerie();
    }
    tesk::OwnerPtr<IProjectSettingSystemMaterialSerie> CreateSystemMaterialSerie() override {
        if (!m_pReal) return {};
        return m_pReal->CreateSystemMaterialSerie();
    }
    tesk::OwnerPtr<IProjectSettingSystemType> CreateSystemType() override {
        if (!m_pReal) return {};
        return m_pReal->CreateSystemType();
    }
    tesk::OwnerPtr<IProjectSettingMEPMaterialSerie> CreateMEPMaterialSerie() override {
        if (Fails(FactorySlot::MEPMaterialSerie)) return {};
        return m_pReal->CreateMEPMaterialSerie();
    }
    tesk::OwnerPtr<IDuvoProjectSettingCircuitTemplate> CreateCircuitTemplate() override {
        if (Fails(FactorySlot::CircuitTemplate)) return {};
        return m_pReal->CreateCircuitTemplate();
    }
    tesk::OwnerPtr<IProjectSettingMEPMaterialSerieGroup> CreateMEPMaterialSerieGroup() override {
        if (Fails(FactorySlot::SerieGroup)) return {};
        return m_pReal->CreateMEPMaterialSerieGroup();
    }

private:
    // Tests for the missing factory first, so a false answer also tells the caller that m_pReal
    // can be dereferenced.
    bool Fails(FactorySlot slot) const { return !m_pReal || m_failing.count(slot) > 0; }

    // Not owned: the factory behind the switch has to outlive it.
    IDuvoDataSetFactory* m_pReal;
    std::set<FactorySlot> m_failing;
};

}  // namespace duvo::test
