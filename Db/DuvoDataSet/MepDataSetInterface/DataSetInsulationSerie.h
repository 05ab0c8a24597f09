/*
 * Declares the concrete serie behind the IDataSetInsulationSerie interface, holding its data in
 * members of its own. Callers read the size tables through const references and change them by the
 * add and delete methods, whose row numbers are positions in those tables. Clone stands outside
 * the interface's overrides and returns by value.
 */
#pragma once
// An insulation serie: a copyable local value with its circular and rect size tables.
#include <string>
#include <vector>

#include "DataSetInsulationMaxSize.h"
#include "IDataSetInsulationSerie.h"

namespace duvo {

class DataSetInsulationSerie : public IDataSetInsulationSerie {
public:
    DataSetInsulationSerie();
    // Declaring the copy operations leaves the class without implicit moves, so std::move on a
    // serie still copies it, id included.
    DataSetInsulationSerie(const DataSetInsulationSerie&) = default;
    DataSetInsulationSerie& operator=(const DataSetInsulationSerie&) = default;
    ~DataSetInsulationSerie() override;

    std::wstring GetId() const override;
    void SetId(std::wstring& id) override;
    std::wstring GetCode() const override;
    void SetCode(const std::wstring& code) override;
    std::wstring GetDescription() const override;
    void SetDescription(const std::wstring& description) override;
    float GetThermalConductivity() const override;
    void SetThermalConductivity(float conductivity) override;
    DuvoInsulationSerieType GetInsulationType() const override;
    void SetInsulationType(DuvoInsulationSerieType type) override;
    MEPDisciplineId GetDisciplineId() const override;
    void SetDisciplineType(MEPDisciplineId discipline) override;

    // Refers to the member itself: it shows later changes, its iterators may be invalidated by an
    // addition or deletion, and it must not outlive the serie.
    const std::vector<DataSetInsulationMaxSize>& GetCircularMaxSizes() const override;
    void AddCircularSize(DataSetInsulationMaxSize size) override;
    void DeleteCircularSize(int row) override;
    void DeleteAllCircularSize() override;
    const std::vector<DataSetInsulationMaxSize>& GetRectMaxSizes() const override;
    void AddRectSize(DataSetInsulationMaxSize size) override;
    void DeleteRectSize(int row) override;

    // A full copy under a fresh id.
    DataSetInsulationSerie Clone() const;

private:
    std::wstring m_id;
    std::wstring m_code;
    std::wstring m_description;
    float m_thermalConductivity = 0.0f;
    DuvoInsulationSerieType m_insulationType = InsulationSerieType_Pipe;
    MEPDisciplineId m_disciplineId = MEPDiscipline_Plumbing;
    // Entries stand in the order they were added; equal sizes are not merged.
    std::vector<DataSetInsulationMaxSize> m_circularMaxSizes;
    std::vector<DataSetInsulationMaxSize> m_rectMaxSizes;
};

}  // namespace duvo
