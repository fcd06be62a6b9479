/*
 * Checks how frames made through QVCreate are named, parented, sized and freed, using a frame
 * subclass that records its object name while Translate runs. Three tests cover a frame filling a
 * widget owner and following its resizes, a frame placed by the owner's layout, and a frame under
 * a plain QObject owner that has no parent widget but still dies with that owner. The fixture
 * starts the application on the offscreen platform, so windows are shown without a display.
 */
#include "BaseFram.h"

#include "QVVclUtils.h"
#include "TestSupport.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

// Lets gtest print a QString in a failure message as quoted text rather than raw bytes.
void PrintTo(const QString& AText, std::ostream* AStream)
{
    *AStream << '"' << AText.toStdString() << '"';
}

class TThumbTestFrame : public TBaseFrame {
    Q_OBJECT

public:
    using TBaseFrame::TBaseFrame;

    QString NameInTranslate;

protected:
    // Stores objectName before calling the base, so a test can check that the name was already set
    // when Translate ran.
    void Translate() override
    {
        NameInTranslate = objectName();
        TBaseFrame::Translate();
    }
};

namespace {

class BaseFramTest : public ::testing::Test {
protected:
    void SetUp() override { TestApplication("offscreen"); }
};

TEST_F(BaseFramTest, FramesOfOneClassHaveNamesOfTheirOwnAndFillTheirParent)
{
    QWidget Owner;
    Owner.resize(300, 200);
    TThumbTestFrame* First = QVCreate<TThumbTestFrame>(&Owner);
    TThumbTestFrame* Second = QVCreate<TThumbTestFrame>(&Owner);
    EXPECT_TRUE(First->objectName().startsWith("TThumbTestFrame"));
    EXPECT_NE(First->objectName(), Second->objectName());
    bool Digits = false;
    // Drops the class name from the front and parses the rest as an unsigned number, so
    // "TThumbTestFrame3" gives "3" and sets Digits. A name that is only the class name leaves an
    // empty rest, which fails to parse.
    First->objectName().mid(QString("TThumbTestFrame").size()).toULongLong(&Digits);
    EXPECT_TRUE(Digits) << First->objectName().toStdString();
    EXPECT_EQ(First->NameInTranslate, First->objectName());
    EXPECT_EQ(First->parentWidget(), &Owner);
    EXPECT_EQ(First->GetOwner(), &Owner);
    EXPECT_EQ(First->font().pointSize(), TQVVclfn::MenuFont().pointSize());

    Owner.show();
    EXPECT_TRUE(First->isVisible());
    EXPECT_EQ(First->geometry(), Owner.rect());
    Owner.resize(500, 250);
    // The new size reaches the child through events after resize returns, so the check polls
    // rather than reading the geometry at once.
    EXPECT_TRUE(WaitFor([&] { return First->geometry() == QRect(0, 0, 500, 250); }));
}

TEST_F(BaseFramTest, FrameInALayoutIsPlacedByTheLayout)
{
    QWidget Owner;
    auto* Layout = new QVBoxLayout(&Owner);
    auto* Label = new QLabel("above", &Owner);
    Layout->addWidget(Label);
    TThumbTestFrame* Frame = QVCreate<TThumbTestFrame>(&Owner);
    Layout->addWidget(Frame);
    Owner.resize(300, 400);
    Owner.show();
    EXPECT_TRUE(WaitFor([&] { return Frame->geometry().top() > Label->geometry().bottom(); }));
}

TEST_F(BaseFramTest, FrameOfANonWidgetOwnerHasNoParentAndGoesWithItsOwner)
{
    auto* Owner = new QObject;
    QPointer<TThumbTestFrame> Frame = QVCreate<TThumbTestFrame>(Owner);
    EXPECT_EQ(Frame->parentWidget(), nullptr);
    EXPECT_FALSE(Frame->isVisible());
    // With no parent widget the frame is a hidden top-level window, and the test expects it to
    // have a size of 320 by 240.
    EXPECT_EQ(Frame->size(), QSize(320, 240));
    delete Owner;
    EXPECT_TRUE(Frame.isNull());
}

} // namespace

#include "BaseFramTest.moc"
