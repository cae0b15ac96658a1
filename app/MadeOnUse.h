#pragma once
// A global that points at one of the program's windows which is made only
// when it is first used: most runs never open the options or the print
// options, and making every such window at start-up would delay the first
// sight of the main window. Read like the plain pointer it stands for
// (`->`, a test for null, a conversion to the pointer); the owner of the
// windows says how to make it (MakeWith), and assigning a pointer, or null,
// sets it outright and forgets the maker.
#include <functional>
#include <utility>

template <class T> class MadeOnUse
{
public:
    MadeOnUse() = default;
    MadeOnUse(const MadeOnUse &) = delete;
    MadeOnUse &operator=(const MadeOnUse &) = delete;

    MadeOnUse &operator=(T *Window)
    {
        FWindow = Window;
        FMake = nullptr;
        return *this;
    }

    // Make is called once, at the first use; until then the global is not
    // made and reads as the window Make will return.
    void MakeWith(std::function<T *()> Make)
    {
        FWindow = nullptr;
        FMake = std::move(Make);
    }

    bool Made() const { return FWindow != nullptr; }

    T *Get()
    {
        if (!FWindow && FMake) {
            // Taken first, so that a use while the window is being made
            // reads null instead of making it again.
            std::function<T *()> Make = std::move(FMake);
            FMake = nullptr;
            FWindow = Make();
        }
        return FWindow;
    }
    operator T *() { return Get(); }
    T *operator->() { return Get(); }

private:
    T *FWindow = nullptr;
    std::function<T *()> FMake;
};
