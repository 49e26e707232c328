// The small platform layer the parser stands on: ownership, a string list and the
// exception type. Only what the component and its users need; no streaming, no names.
#pragma once

#include "sqlscriptsplit/Export.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

// An ordered list of strings; duplicates and empty entries are allowed. Every change goes
// through a member, which counts it: a user of the list may keep what it derives from the
// entries until ChangeCount() moves. So elements are read-only through [] and iterators;
// Set replaces one. A list that must tell its owner of each change as it happens says so
// through a derived class (SetChangeHook).
class SQLSCRIPTSPLIT_API TStringList {
public:
    using value_type = std::string;
    using size_type = std::size_t;
    using const_iterator = std::vector<std::string>::const_iterator;
    using iterator = const_iterator;

    TStringList() = default;
    TStringList(std::initializer_list<std::string> Items) : FItems(Items) {}
    template <typename It> TStringList(It First, It Last) : FItems(First, Last) {}
    TStringList(const TStringList& Other) : FItems(Other.FItems) {}
    TStringList(TStringList&& Other) noexcept : FItems(std::move(Other.FItems)) { Other.Changed(); }
    TStringList& operator=(const TStringList& Other) {
        FItems = Other.FItems;
        Changed();
        return *this;
    }
    TStringList& operator=(TStringList&& Other) noexcept {
        FItems.swap(Other.FItems);
        Other.FItems.clear();
        Changed();
        Other.Changed();
        return *this;
    }

    std::size_t size() const { return FItems.size(); }
    bool empty() const { return FItems.empty(); }
    const std::string& operator[](std::size_t Index) const { return FItems[Index]; }
    const std::string& at(std::size_t Index) const { return FItems.at(Index); }
    const_iterator begin() const { return FItems.begin(); }
    const_iterator end() const { return FItems.end(); }
    friend bool operator==(const TStringList& A, const TStringList& B) {
        return A.FItems == B.FItems;
    }

    void push_back(std::string Item) {
        FItems.push_back(std::move(Item));
        Changed();
    }
    void insert(const_iterator Where, std::string Item) {
        FItems.insert(Where, std::move(Item));
        Changed();
    }
    void erase(const_iterator Where) {
        FItems.erase(Where);
        Changed();
    }
    void Set(std::size_t Index, std::string Item) {
        FItems.at(Index) = std::move(Item);
        Changed();
    }
    void clear() noexcept {
        FItems.clear();
        Changed();
    }
    void swap(TStringList& Other) noexcept {
        FItems.swap(Other.FItems);
        Changed();
        Other.Changed();
    }

    // Moves on every change; equal values mean the entries are the ones seen then.
    std::uint64_t ChangeCount() const { return FChangeCount; }

protected:
    // Called after each change of this list (the object's own: copies, moves and swaps pass
    // on the entries, not the hook).
    using TChangeHook = void (*)(TStringList& List) noexcept;
    void SetChangeHook(TChangeHook Hook) noexcept { FChangeHook = Hook; }

private:
    void Changed() noexcept {
        ++FChangeCount;
        if (FChangeHook != nullptr) FChangeHook(*this);
    }

    std::vector<std::string> FItems;
    std::uint64_t FChangeCount = 0;
    TChangeHook FChangeHook = nullptr;
};

class SQLSCRIPTSPLIT_API Exception : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A component is created with an owner that destroys it together with itself. A component
// destroyed first (explicitly) leaves its owner's list, so it is never destroyed twice.
class SQLSCRIPTSPLIT_API TComponent {
public:
    explicit TComponent(TComponent* AOwner);
    virtual ~TComponent();

    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    TComponent* Owner() const { return FOwner; }
    int ComponentCount() const { return static_cast<int>(FComponents.size()); }
    TComponent* Components(int Index) const {
        return FComponents.at(static_cast<std::size_t>(Index));
    }

private:
    void Insert(TComponent* AComponent);
    void Remove(TComponent* AComponent);

    TComponent* FOwner = nullptr;
    std::vector<TComponent*> FComponents;
};
