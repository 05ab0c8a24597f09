#pragma once
// The list logic that all design-data containers share: an owned list of setting
// handles matched by id, with the container family's addition, deletion, refresh
// and listing. The record-store calls are passed in by each container, so the list
// rules (write first, then update the list whatever the write answered) live here
// once.
#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tesk/OwnerPtr.h"

namespace duvo {

// Raises a developer debug warning of the container family (defined in
// DuvoDataset_DesignData.cpp, so the warning names that source).
void RaiseDesignDataWarning(const wchar_t* function, const wchar_t* message);

// Texts of the warnings of one container operation.
struct DesignDataMessages {
    const wchar_t* function;    // "duvo::MaterialData::AddMaterial"
    const wchar_t* emptyInput;  // empty handle given to an addition, or null pointer in a given vector
    const wchar_t* nullEntry;   // null entry met in the owned list
};

// The id of a setting, whether or not its interface declares GetId() const.
template <class T>
std::wstring DesignDataIdOf(const T& setting) {
    if constexpr (requires { setting.GetId(); }) {
        return setting.GetId();
    } else {
        // The container owns its settings as non-const objects, so this is safe.
        return const_cast<T&>(setting).GetId();
    }
}

template <class T>
class DesignDataOwnedList {
public:
    using Handle = tesk::OwnerPtr<T>;
    using Storage = std::vector<Handle>;

    // The owned handles; record readers append to them.
    Storage& Items() noexcept { return m_items; }
    const Storage& Items() const noexcept { return m_items; }
    std::size_t Size() const noexcept { return m_items.size(); }

    // Deletes every owned object.
    void Clear() noexcept { m_items.clear(); }

    // A pointer to each owned object in list order; null entries are warned about
    // and left out.
    std::vector<const T*> List(const wchar_t* function, const wchar_t* nullEntryMessage) const {
        std::vector<const T*> result;
        result.reserve(m_items.size());
        for (const Handle& item : m_items) {
            if (!item) {
                RaiseDesignDataWarning(function, nullEntryMessage);
                continue;
            }
            result.push_back(item.get());
        }
        return result;
    }

    // Puts a non-empty handle in place of the first entry of the same id (deleting
    // what that entry held; its position stays), or at the end. Null entries are
    // warned about and passed over.
    void Upsert(Handle object, const wchar_t* function, const wchar_t* nullEntryMessage) {
        const std::wstring id = DesignDataIdOf(*object);
        for (Handle& item : m_items) {
            if (!item) {
                RaiseDesignDataWarning(function, nullEntryMessage);
                continue;
            }
            if (DesignDataIdOf(*item) == id) {
                item = std::move(object);
                return;
            }
        }
        m_items.push_back(std::move(object));
    }

    // Addition: an empty handle raises messages.emptyInput and changes nothing.
    // Otherwise write(const T*) runs first (its answer is not looked at), then the
    // object goes into the list as by Upsert.
    template <class Write>
    void Add(Handle object, const DesignDataMessages& messages, Write&& write) {
        if (!object) {
            RaiseDesignDataWarning(messages.function, messages.emptyInput);
            return;
        }
        static_cast<void>(write(static_cast<const T*>(object.get())));
        Upsert(std::move(object), messages.function, messages.nullEntry);
    }

    // Deletion: deleteRecords(objects) gets the vector as given, null pointers
    // included (its answer is not looked at); then, for each given pointer in
    // order, a null one raises messages.emptyInput and the first owned entry of its
    // id is erased. The ids are taken before anything is erased, so the vector may
    // hold the container's own objects, the same object twice, or both.
    template <class DeleteRecords>
    void Delete(const std::vector<const T*>& objects, const DesignDataMessages& messages,
                DeleteRecords&& deleteRecords) {
        std::vector<std::optional<std::wstring>> ids;
        ids.reserve(objects.size());
        for (const T* object : objects) {
            ids.push_back(object ? std::optional<std::wstring>(DesignDataIdOf(*object)) : std::nullopt);
        }
        static_cast<void>(deleteRecords(objects));
        EraseByIds(ids, messages);
    }

    // Refresh: read(Handle&) fills a new, empty handle; when it stays empty nothing
    // changes, otherwise the object goes into the list as by Upsert. Nothing is written.
    template <class Read>
    void Refresh(const DesignDataMessages& messages, Read&& read) {
        Handle object;
        static_cast<void>(read(object));
        if (!object) return;
        Upsert(std::move(object), messages.function, messages.nullEntry);
    }

    // For each id in order: none (a null given pointer) raises messages.emptyInput;
    // otherwise the first owned entry of that id is erased, null entries on the way
    // raising messages.nullEntry.
    void EraseByIds(const std::vector<std::optional<std::wstring>>& ids, const DesignDataMessages& messages) {
        for (const std::optional<std::wstring>& id : ids) {
            if (!id) {
                RaiseDesignDataWarning(messages.function, messages.emptyInput);
                continue;
            }
            for (auto it = m_items.begin(); it != m_items.end(); ++it) {
                if (!*it) {
                    RaiseDesignDataWarning(messages.function, messages.nullEntry);
                    continue;
                }
                if (DesignDataIdOf(**it) == *id) {
                    m_items.erase(it);
                    break;
                }
            }
        }
    }

private:
    Storage m_items;
};

}  // namespace duvo
