#include "QVGDIPUtils.h"
#include "QVXmlUtils.h"
#include <QBuffer>
#include <gtest/gtest.h>
TEST(Smoke, Point) {
  TQVPointF P(0.1f, 2);
  QBuffer B; B.open(QIODevice::WriteOnly); P.SaveToStream(&B);
  printf("%s\n", B.data().constData());
  TQVPointF Q; Q.LoadFromUtf8(B.data()); EXPECT_EQ(Q.GetX(), 0.1f); EXPECT_EQ(Q.GetY(), 2);
  TQVPointFList L; L.Add(new TQVPointF(1,2)); L.Add(new TQVPointF(3,4));
  QBuffer B2; B2.open(QIODevice::WriteOnly); L.SaveToStream(&B2);
  printf("%s\n", B2.data().constData());
  std::unique_ptr<TXmlObjectList> C(L.Clone()); EXPECT_TRUE(C->IsEqual(&L)); EXPECT_EQ(C->ClassName(), "TQVPointFList");
}
