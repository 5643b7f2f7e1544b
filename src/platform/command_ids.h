#pragma once

// The program's command, control and resource numbers. Menus, toolbars, accelerators and context
// menus all name their commands by these numbers, so one QAction per number serves them all.

namespace cmd {

// Menu "新建(&N)"
constexpr int kAddChannel = 32771;   // "添加频道(&C)\tF5"
constexpr int kNewGroup = 32772;     // "新增频道组(&F)\tF6"
constexpr int kAppExit = 57665;      // "退出(&X)"
constexpr int kImportOpml = 33030;   // "导入OPML(&I)..."
constexpr int kExportOpml = 33031;   // "导出OPML(&E)..."
constexpr int kSyncAccount = 33032;  // "同步账户(&S)..."

// Menu "查看(&V)" and the channel context menu
constexpr int kDelete = 32773;             // "删除(&D)"
constexpr int kUpdateAll = 32776;          // "全部更新(&U)"
constexpr int kUpdateChannel = 32777;      // "更新(&U)"
constexpr int kChannelProperties = 32792;  // "频道属性(&A)..."
constexpr int kRename = 32794;             // "重命名(&R)\tF2"
constexpr int kRecommend = 32795;          // toolbar "精彩推荐"
constexpr int kHelp = 32796;               // "帮助(&P)"
constexpr int kRestoreWindow = 32797;      // "恢复窗口(&R)"
constexpr int kSettings = 32798;           // toolbar "设置"
constexpr int kRecommendFirst = 32800;     // the recommended menu's entries
constexpr int kRecommendLast = 33000;
constexpr int kSortByState = 33018;   // "阅读状态"
constexpr int kSortByTitle = 33019;   // "标题"
constexpr int kSortByTime = 33020;    // "发布时间"
constexpr int kSortByAuthor = 33021;  // "作者"
constexpr int kSortAsc = 33022;       // "升序(&A)"
constexpr int kSortDesc = 33023;      // "降序(&D)"
constexpr int kClearChannel = 33024;  // "清除频道内容(&L)"
constexpr int kToggleSearch = 33026;  // "搜索(&F)\tF3"
// Marking and unread reading (the list's and the tree's context menus, 查看, toolbar 135)
constexpr int kMarkRead = 33040;         // "标记为已读(&R)"
constexpr int kMarkUnread = 33041;       // "标记为未读(&U)"
constexpr int kOpenInBrowser = 33042;    // "在浏览器窗口中打开(&O)"
constexpr int kMarkChannelRead = 33043;  // "全部标记为已读(&K)": the tree's selection
constexpr int kNextUnread = 33044;       // "下一条未读(&N)\tSpace" (in the list)
constexpr int kUnreadOnly = 33045;       // "只显示未读(&W)"
constexpr int kMarkAllRead = 33046;      // "全部标记为已读(&K)": every channel
constexpr int kViewToolbar = 59392;      // "工具栏(&T)"; also the toolbar's control number
constexpr int kViewStatusBar = 59393;    // "状态栏(&S)"

// "帮助(&H)"
constexpr int kAppAbout = 57664;  // "关于砾舟RSS阅读器(&A)..."

// Standard edit and file commands of the accelerator table
constexpr int kFileNew = 57600;
constexpr int kFileOpen = 57601;
constexpr int kFileSave = 57603;
constexpr int kEditCopy = 57634;
constexpr int kEditCut = 57635;
constexpr int kEditPaste = 57637;
constexpr int kEditUndo = 57643;
constexpr int kFilePrint = 57607;
constexpr int kViewItemPane = 57670;  // a menu image of toolbar 136

// Placeholder of the recommended menu in the menu bar
constexpr int kRecommendPlaceholder = 65535;

// Controls
constexpr int kTreeViewId = 11;
constexpr int kSearchViewId = 12;
constexpr int kListViewId = 21;
constexpr int kItemPaneId = 22;
constexpr int kProgressId = 110;
constexpr int kFirstPaneId = 0xE900;

}  // namespace cmd
