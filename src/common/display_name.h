#pragma once

#include <QString>

#include <initializer_list>

namespace zelko {

// The precedence rule of every shown name: the first candidate that is
// present and not empty, else "". Callers list the candidates in order
// (for a group member: name card, friend remark, nickname, user ID).
QString firstDisplayName(std::initializer_list<QString> candidates);

} // namespace zelko
