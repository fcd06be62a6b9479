/*
 * Checks TWindowStack as a bottom-to-top list of handles: a push moves an existing handle to the
 * top without duplicating it, an empty stack answers 0, and an optional predicate drops closed
 * windows when another handle is pushed.
 */
#include "WindowStack.h"

#include <QSet>

#include <gtest/gtest.h>

TEST(WindowStackTest, PushMovesAHandleToTheTopWithoutDuplicating)
{
    struct TCase {
        const char* name;
        QList<quint32> Pushes;
        QList<quint32> Expected; // bottom to top
    };
    const TCase Cases[] = {
        {"empty", {}, {}},
        {"one", {7}, {7}},
        {"in order", {1, 2, 3}, {1, 2, 3}},
        {"same on top again", {1, 2, 2}, {1, 2}},
        {"lower one moves up", {1, 2, 3, 1}, {2, 3, 1}},
        {"bottom to top and back", {1, 2, 1, 2, 1}, {2, 1}},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.name);
        TWindowStack Stack;
        for (const quint32 Handle : Case.Pushes)
            Stack.Push(Handle);
        EXPECT_EQ(Stack.Items(), Case.Expected);
        EXPECT_EQ(Stack.Count(), Case.Expected.size());
        // An empty stack peeks 0, so the empty case expects 0 rather than a last element.
        EXPECT_EQ(Stack.Peek(), Case.Expected.isEmpty() ? 0u : Case.Expected.last());
    }
}

TEST(WindowStackTest, PopTakesFromTheTopAndAnEmptyStackAnswersZero)
{
    TWindowStack Stack;
    EXPECT_EQ(Stack.Peek(), 0u);
    EXPECT_EQ(Stack.Pop(), 0u);
    Stack.Push(4);
    Stack.Push(5);
    EXPECT_EQ(Stack.Pop(), 5u);
    EXPECT_EQ(Stack.Peek(), 4u);
    EXPECT_EQ(Stack.Pop(), 4u);
    EXPECT_EQ(Stack.Pop(), 0u);
    EXPECT_EQ(Stack.Count(), 0);
}

TEST(WindowStackTest, ClosedWindowsGoWhenAnotherIsPushedOverThem)
{
    QSet<quint32> Closed;
    TWindowStack Stack([&](quint32 AWindow) { return !Closed.contains(AWindow); });
    for (const quint32 Handle : {1u, 2u, 3u})
        Stack.Push(Handle);
    Closed = {1, 3};
    // The window on top is already there: nothing is looked at.
    Stack.Push(3);
    EXPECT_EQ(Stack.Items(), (QList<quint32>{1, 2, 3}));

    // Pushing 4 runs the predicate over the stack: 1 and 3 are closed and go, leaving 2 under the
    // new 4.
    Stack.Push(4);
    EXPECT_EQ(Stack.Items(), (QList<quint32>{2, 4}));

    // A long lesson of windows opened and closed keeps only the open ones.
    for (quint32 Handle = 10; Handle < 1010; ++Handle) {
        Stack.Push(Handle);
        Closed.insert(Handle);
    }
    // Each of the 1000 handles was marked closed after its push, so pushing 2 leaves only 4 and
    // the moved-up 2.
    Stack.Push(2);
    EXPECT_EQ(Stack.Items(), (QList<quint32>{4, 2}));
}
