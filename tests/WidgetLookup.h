// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Finds a window's control by its object name, for the window tests. A
// missing control fails the test and ends the run at once, with the name in
// the log, instead of a crash on a null pointer further on.

#include <QByteArray>
#include <QObject>
#include <QStringList>
#include <QTreeWidget>
#include <QtTest>

namespace widgettest {

template <typename T>
T* Child(const QObject* parent, const char* name)
{
    T* child = parent->findChild<T*>(QLatin1String(name));
    if (!child) {
        const QByteArray what = QByteArray("no control named ") + name + " of the expected class under " +
                                parent->objectName().toUtf8();
        QTest::qFail(what.constData(), __FILE__, __LINE__);
        qFatal("%s", what.constData());
    }
    return child;
}

// The texts of one column of a tree's top-level rows, in their order.
inline QStringList Column(const QTreeWidget* list, int column)
{
    QStringList texts;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        texts << list->topLevelItem(i)->text(column);
    return texts;
}

} // namespace widgettest
