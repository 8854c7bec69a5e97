#pragma once

#include <QLibrary>

//! Functions of a system library loaded with its first use rather than with the program, so
//! that a start does not load and relocate what it may never need.
namespace QEVSharedLibrary {

//! The library's function `name` into `out`; false (and `out` null) when it has none.
template <typename Function>
bool resolve(QLibrary& library, const char* name, Function*& out)
{
    out = reinterpret_cast<Function*>(library.resolve(name));
    return out != nullptr;
}

} // namespace QEVSharedLibrary
