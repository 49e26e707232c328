// The small platform layer the parser stands on: ownership, a string list and the
// exception type. Only what the component and its users need; no streaming, no names.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

// An ordered list of strings; duplicates and empty entries are allowed.
using TStringList = std::vector<std::string>;

class Exception : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A component is created with an owner that destroys it together with itself. A component
// destroyed first (explicitly) leaves its owner's list, so it is never destroyed twice.
class TComponent {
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
