#include "UiFixture.h"

#include "frmCard.h"
#include "frmTable.h"
#include "toolkit/Label.h"

using namespace uitest;

TEST_F(UiFixture, EmptyFolderStartsWithANewFirstRecord)
{
    QStringList shown = start({QMessageBox::Ok});
    EXPECT_EQ(shown, QStringList{QStringLiteral("データがありません。新しく活用表を作ります")});
    EXPECT_EQ(frame->card().windowState(), toolkit::ChildForm::vbNormal);
    EXPECT_EQ(frame->table().windowState(), toolkit::ChildForm::vbMinimized);
    EXPECT_EQ(find<toolkit::Label>(QStringLiteral("lblRecordNumber"))->Caption(), QStringLiteral("1"));
    EXPECT_EQ(modRecord->RecordCount, 1);
    EXPECT_TRUE(fileExists());
    EXPECT_EQ(fileBytes().size(), 0u);
}
