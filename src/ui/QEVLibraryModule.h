#pragma once

#include <QString>

#include <initializer_list>

//! A part of the client kept in a library of its own and loaded when first needed, so that a
//! start does not load and relocate what it may never use. The library is looked for beside the
//! program (an installed client), then where the build put it; it is never unloaded. Its code
//! calls back into the program, which exports its symbols for that.
namespace QEVLibraryModule {

//! One entry point: its exported name, and where its address goes.
struct Entry {
    const char* name;
    void (**address)();
};

//! Loads `fileName` and resolves every entry; nothing is set unless all are found. False, with
//! the loader's reasons in `error`, when no candidate loads with all its entries.
bool load(const QString& fileName, const QString& builtPath, std::initializer_list<Entry> entries,
          QString* error);

//! The entry's address as a pointer to `Function`, for Entry::address.
template <typename Function>
void (**slot(Function*& pointer))()
{
    return reinterpret_cast<void (**)()>(&pointer);
}

} // namespace QEVLibraryModule
