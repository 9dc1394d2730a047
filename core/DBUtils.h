#pragma once
// Two questions about a dataset's state, for any dataset type with State(), Bof() and
// Eof() members.
#include <concepts>

namespace core {

enum class DataSetState {
    Inactive,
    Browse,
    Edit,
    Insert,
    SetKey,
    CalcFields,
    Filter,
    NewValue,
    OldValue,
    CurValue,
};

template <typename DataSet>
concept DataSetWithState = requires(DataSet& ds) {
    { ds.State() } -> std::convertible_to<DataSetState>;
    { ds.Bof() } -> std::convertible_to<bool>;
    { ds.Eof() } -> std::convertible_to<bool>;
};

// True while the current record is being edited, inserted or used as a search key.
template <DataSetWithState DataSet>
bool DataSetIsEditing(DataSet& dataSet)
{
    const DataSetState state = dataSet.State();
    return state == DataSetState::Edit || state == DataSetState::Insert || state == DataSetState::SetKey;
}

// True when the dataset is at its beginning and its end at once: it holds no record.
// A closed dataset answers whatever its two flags hold.
template <DataSetWithState DataSet>
bool DataSetIsEmpty(DataSet& dataSet)
{
    return dataSet.Bof() && dataSet.Eof();
}

} // namespace core
