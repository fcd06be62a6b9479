#pragma once

#include <QByteArray>
#include <QByteArrayView>

// A key's raw name or value, comparable with a string literal.
inline QByteArray Raw(QByteArrayView AView)
{
    return AView.toByteArray();
}
