// The global settings form: edits reach the global settings and every controller at their bytes,
// door schedules, apply and program, and the right the form needs.
#include "GlobalSettingsFixture.h"

namespace {

// Edits the global settings form through its controls and compares the stored bytes with the
// baseline the fixture keeps. Apply takes an edit to GlobalSettings.dat and marks data to program;
// Program then carries it into the last-programmed copy of each controller. Door schedules take
// another path: leaving the form writes them to the controller rows, and Program puts them into
// the images. Door() and ChooseSchedule() work through m_form, so it must point to an open form.
// Where a main frame owns the form, m_form is only borrowed and is set to null again, because
// TearDown deletes what it points to.
TEST_F(GlobalSettingsFormTest, EditsReachGlobalSettingsAndEveryControllerAtTheirBytes) {
    struct Case {
        const char* name;
        // The fixture is handed in because the edits are lambdas without captures and need its
        // Control() helper.
        std::function<void(GlobalSettingsFormTest&, CNetworkSettingDlg&)> edit;
        ByteMap bytes; // offset -> byte, in GlobalSettings.dat and in each programmed copy
        // Tells whether Apply must flag the controllers for a reset: a time zone change does, a
        // validation group change does not.
        bool reset;
    };
    // Some edits change part of a byte, so the rest is taken from the baseline: the high half of
    // 0x408, the low six bits of 0x40D and the upper seven bits of 0x509.
    const uint8_t g3 = uint8_t(m_globalBase[0x408]);
    const uint8_t g3ap = uint8_t(m_globalBase[0x40D]);
    const uint8_t z4days = uint8_t(m_globalBase[0x509]);
    const Case cases[] = {
        {"group 3",
         [](GlobalSettingsFormTest& t, CNetworkSettingDlg& form) {
             QWidget* page = form.m_pTabValidationGroups;
             // The group number has to be set first, since the other controls show and edit the
             // group chosen here. The choices then land from 0x408 on: 5 in the low half of 0x408,
             // the 2 in 0x409, the three zeros in 0x40A to 0x40C, and index 1 as 0x40 in the top
             // two bits of 0x40D.
             t.Control<QSpinBox>(page, QStringLiteral("id1021"))->setValue(3);
             t.Control<QComboBox>(page, QStringLiteral("id1101"))->setCurrentIndex(5);
             t.Control<QSpinBox>(page, QStringLiteral("id1188"))->setValue(2);
             for (const char* id : {"id1155", "id1159", "id1162"})
                 t.Control<QSpinBox>(page, QString::fromLatin1(id))->setValue(0);
             t.Control<QComboBox>(page, QStringLiteral("id1092"))->setCurrentIndex(1);
             // The name has no byte in the table above the loop's checks: it goes to the
             // validation group table and is looked up there after programming.
             t.Control<QLineEdit>(page, QStringLiteral("id1114"))->setText(QStringLiteral("Night staff"));
         },
         {{0x408, (g3 & 0xF0) | 5},
          {0x409, 2},
          {0x40A, 0},
          {0x40B, 0},
          {0x40C, 0},
          {0x40D, 0x40 | (g3ap & 0x3F)}},
         false},
        {"zone 4 period 1",
         [](GlobalSettingsFormTest& t, CNetworkSettingDlg& form) {
             CTZ* bar = t.Control<CTZ>(form.m_pTabTimeZones, QStringLiteral("id1448"));
             // The bar counts in minutes from midnight, while the file keeps hour and minute in
             // separate bytes. 8 * 60 + 30 is stored as 0x08, 0x1E and 17 * 60 + 15 as 0x11, 0x0F.
             bar->SetPeriod1Start(8 * 60 + 30);
             bar->SetPeriod1End(17 * 60 + 15);
         },
         {{0x50C, 0x08}, {0x50D, 0x1E}, {0x50E, 0x11}, {0x50F, 0x0F}},
         true},
        {"zone 4 Sunday",
         [](GlobalSettingsFormTest& t, CNetworkSettingDlg& form) {
             // The stored bit is the reverse of the box: clearing the tick for Sunday sets bit 0
             // of the zone's day byte.
             t.Control<QCheckBox>(form.m_pTabTimeZones, QStringLiteral("id2036"))->setChecked(false);
         },
         {{0x509, z4days | 0x01}},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the programmed baseline.
        ASSERT_TRUE(m_doc.LoadSaveGlobalSettings(true, false));
        OpenForm();
        c.edit(*this, *m_form);
        // Cleared after the edit and right before Apply, so that the flags read next can come from
        // Apply alone.
        ClearResetFlags();
        Apply();
        EXPECT_TRUE(m_doc.GetDataToProgram());
        EXPECT_EQ(ResetFlags(), std::vector<bool>(2, c.reset));
        Program();
        ByteMap expected;
        // Diff reports changed bytes only. An edit that writes the value already in the baseline
        // must therefore not be expected, or a field that was zero before would fail the
        // comparison.
        for (const auto& [offset, value] : c.bytes)
            if (uint8_t(m_globalBase[offset]) != value)
                expected[offset] = value;
        EXPECT_EQ(Show(Diff(m_globalBase, ReadWholeFile(GlobalPath()))), Show(expected));
        // The same expectation serves the three files because the global settings lie at the same
        // offsets in a controller's image as in GlobalSettings.dat.
        EXPECT_EQ(Show(Diff(m_a1Base, ReadWholeFile(CopyPath(1)))), Show(expected));
        EXPECT_EQ(Show(Diff(m_a2Base, ReadWholeFile(CopyPath(2)))), Show(expected));
        if (std::string(c.name) == "group 3") {
            CSetValidationGroup& groups = g_setValidationGroup;
            // Group n is the table's n-th row.
            groups.MoveFirst();
            // MoveFirst stands on row 0, so group 3 is three steps further on.
            for (int n = 0; n < 3; ++n)
                groups.MoveNext();
            EXPECT_EQ(groups.m_Name, QStringLiteral("Night staff"));
        }
        // Back to the baseline for the next case.
        Restore();
        // The next case is compared with the same baseline, so a byte left over from this one
        // would show up there as a false difference. The assertion stops the loop at the case that
        // caused it.
        ASSERT_EQ(ReadWholeFile(CopyPath(1)), m_a1Base);
    }
}

TEST_F(GlobalSettingsFormTest, DoorSchedulesReachTheRowsWhenTheFormIsLeftAndTheImagesAtProgram) {
    OpenForm();
    ChooseSchedule(1);
    Door(QStringLiteral("[A1A]"))->setCheckState(Qt::Checked);
    ChooseSchedule(15);
    Door(QStringLiteral("[A1A]"))->setCheckState(Qt::Checked);
    Apply();
    EXPECT_TRUE(m_doc.GetDataToProgram());
    // Apply only compares: the row is written when the form is left.
    EXPECT_EQ(StoredSchedules(m_a1)[0], 0);
    // The mark left by Apply is removed so that the one checked after close() can only come from
    // storing the rows.
    m_doc.SetDataToProgram(false);
    m_form->close();
    // Schedule s is bit s - 1 of a door's word. Schedules 1 and 15 give 0x0001 + 0x4000 = 0x4001,
    // in the first word because the door is A.
    EXPECT_EQ(StoredSchedules(m_a1), (std::array<int, 4>{0x4001, 0, 0, 0}));
    EXPECT_TRUE(m_doc.GetDataToProgram()) << "a store on leaving leaves data to program";
    Program();
    // In the image the layout is turned round: one byte for each schedule, at 0x470 + s, with one
    // bit for each door. A door on the schedule has its bit cleared, so door A alone turns 0x0F
    // into 0x0E, at 0x471 for schedule 1 and 0x47F for schedule 15.
    const ByteMap expected = {{0x471, 0x0E}, {0x47F, 0x0E}};
    ByteMap a1 = Diff(m_a1Base, ReadWholeFile(CopyPath(1)));
    // Schedules 2 to 14 have no door and must read 0x0F. The value is taken from the difference if
    // the byte changed and from the baseline if it did not, so both count. These offsets are then
    // erased, which leaves the two bytes that the edit itself explains.
    for (int s = 2; s <= 14; ++s)
        EXPECT_EQ(a1.count(0x470 + s) ? a1[0x470 + s] : uint8_t(m_a1Base[0x470 + s]), 0x0F) << s;
    for (int s = 2; s <= 14; ++s)
        a1.erase(0x470 + s);
    EXPECT_EQ(Show(a1), Show(expected));
    EXPECT_EQ(ReadWholeFile(CopyPath(2)), m_a2Base);
}

TEST_F(GlobalSettingsFormTest, LeavingTheForm) {
    CMainFrame* frame = new CMainFrame(&m_doc);
    frame->show();
    // Opens the form through the frame's command and fetches it from the right pane. A lambda that
    // returns a value can't use ASSERT, so a failure is only recorded here, and the first caller
    // asserts the pointer before using it.
    const auto showForm = [&] {
        EXPECT_TRUE(frame->OnCommand(ID_VIEW_GLOBAL_SETTINGS));
        auto* form = qobject_cast<CNetworkSettingDlg*>(GetPaneWnd(0, 1));
        EXPECT_NE(form, nullptr);
        return form;
    };

    // Cancel after a door-schedule edit leaves the table unchanged.
    CNetworkSettingDlg* form = showForm();
    ASSERT_NE(form, nullptr);
    m_form = form;
    Door(QStringLiteral("[A1A]"))->setCheckState(Qt::Checked);
    form->findChild<QPushButton*>(QStringLiteral("id1026"))->click();
    m_form = nullptr;
    // The old pointer is compared but not followed: Cancel has replaced the pane, and the form may
    // be gone.
    EXPECT_NE(GetPaneWnd(0, 1), form);
    EXPECT_EQ(StoredSchedules(m_a1)[0], 0);
    EXPECT_FALSE(m_doc.GetDataToProgram());

    // Another view without Apply stores them and marks data to program; tab switches keep edits.
    form = showForm();
    m_form = form;
    auto* tabs = form->findChild<QTabWidget*>(QStringLiteral("id1171"));
    tabs->setCurrentIndex(2);
    // No schedule is chosen here, so the tick counts for schedule 1, which is bit 0. Door B is the
    // second of the four words, hence {0, 1, 0, 0} below.
    Door(QStringLiteral("[A1B]"))->setCheckState(Qt::Checked);
    tabs->setCurrentIndex(0);
    tabs->setCurrentIndex(2);
    EXPECT_EQ(Door(QStringLiteral("[A1B]"))->checkState(), Qt::Checked);
    ASSERT_TRUE(frame->OnCommand(ID_VIEW_MENU));
    m_form = nullptr;
    EXPECT_EQ(StoredSchedules(m_a1), (std::array<int, 4>{0, 1, 0, 0}));
    EXPECT_TRUE(m_doc.GetDataToProgram());

    // Closing the program with the form shown stores them before the installation closes.
    form = showForm();
    m_form = form;
    Door(QStringLiteral("[A2A]"))->setCheckState(Qt::Checked);
    // Set to null before the close, which takes the form away together with the frame's other
    // views.
    m_form = nullptr;
    frame->close();
    EXPECT_FALSE(m_doc.m_bInstallationOpen);
    // StoredSchedules opens its own recordset from the database folder, so the row can still be
    // read after the installation has closed.
    EXPECT_EQ(StoredSchedules(m_a2), (std::array<int, 4>{1, 0, 0, 0}));
    delete frame;
}

// Program replaces the right pane just before it rebuilds: the schedules are stored by then.
TEST_F(GlobalSettingsFormTest, ApplyThenProgramWithTheFormShownProgramsTheNewSchedules) {
    CMainFrame* frame = new CMainFrame(&m_doc);
    frame->show();
    ASSERT_TRUE(frame->OnCommand(ID_VIEW_GLOBAL_SETTINGS));
    m_form = qobject_cast<CNetworkSettingDlg*>(GetPaneWnd(0, 1));
    ASSERT_NE(m_form, nullptr);
    ChooseSchedule(4);
    Door(QStringLiteral("[A1A]"))->setCheckState(Qt::Checked);
    Apply();
    m_form = nullptr;
    // Putting a blank pane in place of the form makes the form store its schedules, and Program
    // runs only after that. In the other order the images would be built from the old rows.
    frame->SetRightPane(1, RUNTIME_CLASS(CRPBlankPane));
    Program();
    const QByteArray a1 = ReadWholeFile(CopyPath(1));
    // Schedule 4 is the byte 0x470 + 4, and 0x0E is 0x0F without the bit of door A.
    EXPECT_EQ(uint8_t(a1[0x474]), 0x0E);
    EXPECT_EQ(ReadWholeFile(CopyPath(2)), m_a2Base);
    delete frame;
}

TEST_F(GlobalSettingsFormTest, ApplyAfterProgramLeavesNothingAndAZoneChangeResetsAgain) {
    OpenForm();
    CTZ* bar = Control<CTZ>(m_form->m_pTabTimeZones, QStringLiteral("id1446"));
    // 600 and 660 are minutes from midnight, so the period runs from 10:00 to 11:00.
    bar->SetPeriod2Start(600);
    bar->SetPeriod2End(660);
    Apply();
    EXPECT_EQ(ResetFlags(), std::vector<bool>(2, true));
    Program();
    // Program has taken over the change and the flags are cleared, so what is seen after the next
    // Apply is the work of that Apply. The same form stays open throughout, which matters for the
    // last check.
    ClearResetFlags();
    EXPECT_FALSE(m_doc.GetDataToProgram());
    Apply();
    EXPECT_FALSE(m_doc.GetDataToProgram()) << "nothing new to program";
    // The comparison is made with the zones as the page opened: the controllers reset again.
    EXPECT_EQ(ResetFlags(), std::vector<bool>(2, true));
}

TEST_F(GlobalSettingsFormTest, WithoutRightFiveNothingIsEditableAndApplyChangesNothing) {
    // The operator is changed before the form opens, so that its pages are set up for someone who
    // is no administrator and has not been given right five.
    theApp.m_operator.m_nIndex = 1;
    theApp.m_operator.m_bAdministrator = 0;
    theApp.m_operator.m_anRights[0] = 1;
    OpenForm();
    for (const char* id : {"id1188", "id1155", "id1159", "id1162", "id1101", "id1092", "id1114"})
        EXPECT_FALSE(Control<QWidget>(m_form->m_pTabValidationGroups, QString::fromLatin1(id))->isEnabled())
            << id;
    // The group number stays usable because it selects which group is shown and changes no
    // setting.
    EXPECT_TRUE(Control<QSpinBox>(m_form->m_pTabValidationGroups, QStringLiteral("id1021"))->isEnabled());
    for (int z = 1; z <= 15; ++z) {
        EXPECT_FALSE(m_form->m_pTabTimeZones->Bar(z)->GetEditable());
        // Each zone has eight boxes: columns 0 to 6 for Monday to Sunday and column 7 for
        // holidays.
        for (int k = 0; k < 8; ++k)
            EXPECT_FALSE(m_form->m_pTabTimeZones->DayBox(z, k)->isEnabled());
    }
    EXPECT_FALSE(Control<QListWidget>(m_form->m_pTabDoorSchedules, QStringLiteral("id1283"))->isEnabled());
    // Even a value forced into the controls is not saved.
    m_form->m_pTabTimeZones->DayBox(4, 6)->setChecked(false);
    Door(QStringLiteral("[A1A]"))->setCheckState(Qt::Checked);
    Control<QSpinBox>(m_form->m_pTabValidationGroups, QStringLiteral("id1021"))->setValue(2);
    // Both ways of saving are tried, because they store different things: Apply the global
    // settings, closing the form the door schedules. Qt lets code change a disabled control, so
    // the disabled state alone would not keep the forced values out.
    Apply();
    m_form->close();
    EXPECT_EQ(ReadWholeFile(GlobalPath()), m_globalBase);
    EXPECT_EQ(StoredSchedules(m_a1)[0], 0);
    EXPECT_FALSE(m_doc.GetDataToProgram());
}

TEST_F(GlobalSettingsFormTest, ValidationGroupRows) {
    OpenForm();
    CTabValidationGroups* page = m_form->m_pTabValidationGroups;
    auto* group = Control<QSpinBox>(page, QStringLiteral("id1021"));
    // Packs the eight day boxes of a row into a string: '-' for a disabled box, 'x' for a ticked
    // one and '.' for a clear one. Being disabled is tested first, so a tick in a disabled box is
    // not reported.
    const auto rowDays = [&](int row) {
        QString days;
        for (int k = 0; k < 8; ++k) {
            auto* box = Control<CReadOnlyButton>(page, QStringLiteral("day%1_%2").arg(row).arg(k));
            days += !box->isEnabled() ? u'-' : box->isChecked() ? u'x' : u'.';
        }
        return days;
    };
    const auto bar = [&](int row) {
        return Control<CTZ>(page, QStringLiteral("id%1").arg(1444 + row))->GetPeriods();
    };
    // 1440 is the number of minutes in a day, so a single period covers all of it and the
    // remaining entries stay 0.
    const std::array<int, 8> fullDay = {1440, 0, 0, 0, 0, 0, 0, 0};
    const std::array<int, 8> empty = {};

    // Group 5 has no time zones: row 1 shows every day, all day.
    group->setValue(5);
    EXPECT_EQ(rowDays(1), QStringLiteral("xxxxxxxx"));
    EXPECT_EQ(bar(1), fullDay);
    for (int row = 2; row <= 4; ++row) {
        EXPECT_EQ(rowDays(row), QStringLiteral("--------")) << row;
        EXPECT_EQ(bar(row), empty) << row;
    }
    // Row 3 set to a zone and back to 0 moves the picture to row 3.
    auto* zone3 = Control<QSpinBox>(page, QStringLiteral("id1159"));
    // With a zone set, the group is no longer without zones and the all-day picture leaves row 1.
    // Back at 0 it returns, but in the row edited last, and rows 1, 2 and 4 stay disabled.
    zone3->setValue(4);
    EXPECT_EQ(rowDays(1), QStringLiteral("--------"));
    zone3->setValue(0);
    EXPECT_EQ(rowDays(3), QStringLiteral("xxxxxxxx"));
    EXPECT_EQ(bar(3), fullDay);
    for (int row : {1, 2, 4})
        EXPECT_EQ(rowDays(row), QStringLiteral("--------")) << row;

    // Up from 15 wraps to 1.
    group->setValue(15);
    // A key press is needed because wrapping belongs to stepping: setValue(16) would be held at
    // the maximum.
    QTest::keyClick(group, Qt::Key_Up);
    EXPECT_EQ(group->value(), 1);
    EXPECT_EQ(page->CurrentGroup(), 1);

    // One typed character stores the whole shown group.
    group->setValue(7);
    Control<QComboBox>(page, QStringLiteral("id1101"))->setCurrentIndex(9);
    Control<QSpinBox>(page, QStringLiteral("id1155"))->setValue(12);
    auto* name = Control<QLineEdit>(page, QStringLiteral("id1114"));
    name->setFocus();
    QTest::keyClick(name, Qt::Key_Q);
    // Apply is not clicked, so the values read from the document must have been stored by the
    // keystroke. The name is compared with the text in the box because the key adds to whatever
    // name group 7 already had.
    EXPECT_EQ(m_doc.GetSetValidationGroupName(7, true), name->text());
    EXPECT_TRUE(name->text().endsWith(u'q'));
    EXPECT_EQ(m_doc.GetSetVGroupDoorSchedule(7, true), 9);
    EXPECT_EQ(m_doc.GetSetVGroupTimeZone(7, 1, true), 12);
}

TEST_F(GlobalSettingsFormTest, TimeZoneBoxesCarryTheirNamesAndTips) {
    OpenForm();
    CTabTimeZones* page = m_form->m_pTabTimeZones;
    const struct {
        // Zones count from 1 and columns from 0, and the box name is 2000 + 10 * (zone - 1) +
        // column. Zone 4, column 6 gives id2036, and zone 15, column 7 gives id2147.
        int zone, column;
        const char* id;
        const char* tip;
    } cases[] = {{1, 0, "id2000", "Monday, Time Zone 1"},
                 {3, 2, "id2022", "Wedensday, Time Zone 3"},
                 {4, 6, "id2036", "Sunday, Time Zone 4"},
                 {15, 7, "id2147", "Holidays, Time Zone 15"}};
    for (const auto& c : cases) {
        QCheckBox* box = page->DayBox(c.zone, c.column);
        EXPECT_EQ(box->objectName(), QString::fromLatin1(c.id));
        EXPECT_EQ(page->ToolTips()->GetText(box), QString::fromLatin1(c.tip));
    }
    EXPECT_TRUE(page->Bar(1)->GetTopBar());
    EXPECT_EQ(page->Bar(8)->objectName(), QStringLiteral("id1453"));
}

TEST_F(GlobalSettingsFormTest, DoorList) {
    // Rows added out of label order, and a network letter before A1's.
    AddControllerRow(
        g_setTarviks2,
        {.nodeId = 1, .net = 1, .node = 0, .relays = {QString(), QString(), QStringLiteral("lobby")}});
    OpenForm();
    QListWidget* list = Control<QListWidget>(m_form->m_pTabDoorSchedules, QStringLiteral("id1283"));
    // Three controllers with four doors each. Although it was added last, the new controller sorts
    // first, so A0 takes rows 0 to 3, A1 rows 4 to 7 and A2 rows 8 to 11. A door without a name
    // still shows its label and the space after it.
    ASSERT_EQ(list->count(), 12);
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("[A0A] "));
    EXPECT_EQ(list->item(2)->text(), QStringLiteral("[A0C] lobby"));
    EXPECT_EQ(list->item(4)->text(), QStringLiteral("[A1A] Front door"));
    EXPECT_EQ(list->item(8)->text(), QStringLiteral("[A2A] Gate"));

    // Checked under 3, then 7, then back to 3.
    ChooseSchedule(3);
    Door(QStringLiteral("[A2B]"))->setCheckState(Qt::Checked);
    ChooseSchedule(7);
    // The one list serves each schedule in turn, so the tick made under 3 must disappear under 7
    // and come back with 3. Schedule 3 is bit 2, which is stored as 0x0004 in door B's word.
    EXPECT_EQ(Door(QStringLiteral("[A2B]"))->checkState(), Qt::Unchecked);
    ChooseSchedule(3);
    EXPECT_EQ(Door(QStringLiteral("[A2B]"))->checkState(), Qt::Checked);
    m_form->close();
    EXPECT_EQ(StoredSchedules(m_a2), (std::array<int, 4>{0, 0x0004, 0, 0}));
}

TEST_F(GlobalSettingsFormTest, SeventyControllersAreAllListedAndStored) {
    CSetTarviks2& set = g_setTarviks2;
    std::vector<long> ids;
    // Eight nodes go into each network, starting at network 2 to stay clear of the two existing
    // controllers: i = 0 is network 2, node 0, and i = 67 is network 10, node 3. With those two
    // there are 70 controllers, and at four doors each the list has 280 rows.
    for (int i = 0; i < 68; ++i)
        ids.push_back(
            AddControllerRow(set, {.nodeId = 2 + i / 8, .net = uint8_t(2 + i / 8), .node = uint8_t(i % 8)}));
    OpenForm();
    QListWidget* list = Control<QListWidget>(m_form->m_pTabDoorSchedules, QStringLiteral("id1283"));
    ASSERT_EQ(list->count(), 280);
    ChooseSchedule(2);
    for (int row = 0; row < list->count(); ++row)
        list->item(row)->setCheckState(Qt::Checked);
    m_form->close();
    // Schedule 2 is bit 1, so each of the four words is 2. The two existing controllers and the
    // first and last added ones are checked as samples.
    for (long id : {m_a1, m_a2, ids.front(), ids.back()})
        EXPECT_EQ(StoredSchedules(id), (std::array<int, 4>{2, 2, 2, 2})) << id;
}

TEST_F(GlobalSettingsFormTest, ARowThatIsGoneIsReportedAndTheOthersStored) {
    OpenForm();
    Door(QStringLiteral("[A1A]"))->setCheckState(Qt::Checked);
    Door(QStringLiteral("[A2A]"))->setCheckState(Qt::Checked);
    CSetTarviks2& set = g_setTarviks2;
    ASSERT_TRUE(set.FindFirst(Crit("TarvikID") == qint32(m_a1)));
    // The row is deleted while the form is open, so the list still has A1's doors and their ticks
    // when close() tries to store them.
    set.Delete();
    m_boxes.AllowOkBoxes();
    m_form->close();
    // One box for each of the row's four channels.
    EXPECT_EQ(m_boxes.Texts(),
              QStringList(4, QStringLiteral("Database syntax error related to TabDoorSchedules.")));
    // The missing row must not end the storing: A2 comes later in the list and still gets schedule
    // 1 for door A.
    EXPECT_EQ(StoredSchedules(m_a2)[0], 1);
}

} // namespace
