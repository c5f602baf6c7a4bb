// Reaching a form's controls by their object names, as a test works a
// window: the control itself (a missing one fails the test), the text it
// shows, and a click.
#pragma once

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace brenvik::test {

template <typename T> T* child(QWidget* window, const char* name)
{
    T* found = window->findChild<T*>(QString::fromUtf8(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

// The text of an edit field, a label or a button.
inline QString text(QWidget* window, const char* name)
{
    if (auto* edit = window->findChild<QLineEdit*>(QString::fromUtf8(name))) {
        return edit->text();
    }
    if (auto* label = window->findChild<QLabel*>(QString::fromUtf8(name))) {
        return label->text();
    }
    if (auto* button = window->findChild<QAbstractButton*>(QString::fromUtf8(name))) {
        return button->text();
    }
    ADD_FAILURE() << "no control " << name;
    return {};
}

inline void click(QWidget* window, const char* name)
{
    QTest::mouseClick(child<QAbstractButton>(window, name), Qt::LeftButton);
}

} // namespace brenvik::test
