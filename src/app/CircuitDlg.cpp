#include "app/CircuitDlg.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>
#include <vector>

#include "circuit/Doc.h"
#include "platform/ui/Form.h"
#include "platform/ui/ScreenPlace.h"
#include "platform/ui/Services.h"
#include "records/Utils.h"
#include "resources/StringTable.h"
#include "schematics/Pictures.h"
#include "schematics/SchemBase.h"

namespace {

constexpr UINT kModuleCircuitDlg = 56055;

struct Column {
    const char* heading;
    int first;  // first button
    int rows;
    UINT base;       // picture = base + variant
    int noParts;     // the variant without parts, -1 for none
};

const Column kColumns[] = {
    {"Line\nFilter", 1900, 3, 400, 9},
    {"Line\nRectifier", 1903, 3, 409, 0},
    {"Input\nCapacitor", 1906, 1, 420, -1},
    {"Primary\nSection", 1907, 1, 430, -1},
    {"Secondary\nSection", 1908, 4, 450, -1},
    {"Output\nChoke", 1912, 4, 460, -1},
    {"First Stage\nOutput Filter", 1916, 4, 470, -1},
    {"Second Stage\nOutput Filter", 1920, 4, 479, 0},
    {"Load\nNetwork", 1924, 4, 490, -1},
    {"Voltage Error\nAmplifier", 1928, 1, 500, -1},
    {"Opto-\nIsolator", 1929, 1, 510, 6},
    {"Control\nSection", 1930, 1, 520, -1},
};

// Two blocks of columns, so that the pictures are large enough to read: at
// the left the input side (a row per line phase), the primary section over
// two columns and two rows, the control section over three columns and two
// rows beneath it (their pictures are the densest), and the voltage error
// amplifier and the opto-isolator in the fourth row; at the right the output
// sections, a row per output.
fw::FormTable MakeCircuitForm() {
    constexpr int kPitchX = 80, kWidth = 76, kPitchY = 86, kHeight = 70, kTop = 26, kLeft = 6, kBlockGap = 12;
    std::vector<fw::FormControl> c;
    // A column's heading and buttons from a cell on, each button spanning
    // cells across and down; extraY moves a row clear of a heading above it.
    auto cell = [&c](const Column& k, int col, int row, int spanX, int spanY, int extraY) {
        const int x = kLeft + kPitchX * col + (col >= 5 ? kBlockGap : 0), y = kTop + kPitchY * row + extraY;
        const int w = kWidth + kPitchX * (spanX - 1), h = kHeight + kPitchY * (spanY - 1);
        // Headings have ids of their own, so that a window too wide for the screen can move them.
        c.push_back({IDC_HEADING_FIRST + k.first - IDC_PICTURE_FIRST, fw::ControlKind::Static, k.heading, x, y - 20, w, 18,
                     fw::kCenter});
        for (int r = 0; r < k.rows; ++r)
            c.push_back({k.first + r, fw::ControlKind::OwnerDrawButton, nullptr, x, y + kPitchY * r, w, h, fw::kTabStop});
    };
    cell(kColumns[0], 0, 0, 1, 1, 0);   // line filter
    cell(kColumns[1], 1, 0, 1, 1, 0);   // line rectifier
    cell(kColumns[2], 2, 0, 1, 1, 0);   // input capacitor
    cell(kColumns[3], 3, 0, 2, 2, 0);   // primary section
    cell(kColumns[9], 0, 3, 1, 1, 4);   // voltage error amplifier
    cell(kColumns[10], 1, 3, 1, 1, 4);  // opto-isolator
    cell(kColumns[11], 2, 2, 3, 2, 4);  // control section
    for (int col = 4; col < 9; ++col) cell(kColumns[col], col + 1, 0, 1, 1, 0);
    const int width = kLeft + kBlockGap + kPitchX * 10 + kLeft;
    const int height = kTop + 4 * kPitchY + 4 + 22;
    c.push_back({fw::IDOK, fw::ControlKind::DefPushButton, "OK", width / 2 - 25, height - 18, 50, 14, fw::kTabStop});
    return {IDD_CIRCUIT, "Circuit", width, height, fw::kFormCenter, c};
}

const fw::FormTable kCircuitForm = MakeCircuitForm();
const fw::FormRegistrar kRegisterCircuit(kCircuitForm);
const fw::FormTable kEnlargedForm{IDD_ENLARGED_PICTURE, "", 200, 150, fw::kFormCenter,
                                  {{fw::IDOK, fw::ControlKind::DefPushButton, "OK", 75, 130, 50, 14, fw::kTabStop}}};
const fw::FormRegistrar kRegisterEnlarged(kEnlargedForm);

bool RealPicture(UINT id) { return id != 0 && id != kPictureNoParts && id != kPictureNotChosen; }

// Where a picture is drawn on a button: cut to its drawing (a margin of
// white round it), in its own proportions, as large as the button allows
// but never enlarged; the rectangle the whole picture then covers, from the
// button's corner. The drawing's extent is kept per picture: buttons
// repaint often.
fw::Rect ThumbnailPlace(UINT id, const fw::Image& picture, const fw::Rect& button) {
    static std::map<UINT, fw::Rect> inks;
    auto it = inks.find(id);
    if (it == inks.end()) {
        constexpr uint32_t kWhite = 0xFFFFFFFFu;
        fw::Rect ink{picture.Width(), picture.Height(), 0, 0};
        for (int y = 0; y < picture.Height(); ++y)
            for (int x = 0; x < picture.Width(); ++x)
                if (picture.Pixel(x, y) != kWhite) ink = {std::min(ink.left, x), std::min(ink.top, y),
                                                          std::max(ink.right, x + 1), std::max(ink.bottom, y + 1)};
        if (ink.IsEmpty()) ink = {0, 0, picture.Width(), picture.Height()};
        ink = {std::max(0, ink.left - 4), std::max(0, ink.top - 4), std::min(picture.Width(), ink.right + 4),
               std::min(picture.Height(), ink.bottom + 4)};
        it = inks.emplace(id, ink).first;
    }
    const fw::Rect& ink = it->second;
    const double fit = std::min({1.0, double(button.Width() - 6) / ink.Width(), double(button.Height() - 6) / ink.Height()});
    const double left = (button.Width() - ink.Width() * fit) / 2 - ink.left * fit;
    const double top = (button.Height() - ink.Height() * fit) / 2 - ink.top * fit;
    return {static_cast<int>(std::lround(left)), static_cast<int>(std::lround(top)),
            static_cast<int>(std::lround(left + picture.Width() * fit)),
            static_cast<int>(std::lround(top + picture.Height() * fit))};
}

}  // namespace

UINT CircuitPictureId(int column, WORD variant) {
    const Column& k = kColumns[column];
    if (variant == 999) return kPictureNotChosen;
    if (k.noParts >= 0 && variant == k.noParts) return kPictureNoParts;
    return k.base + variant;
}

CCircuitDlg::CCircuitDlg(CPwrQuorraDoc* design, fw::Window* parent)
    : fw::Dialog(IDD_CIRCUIT, parent), m_pDesign(design) {}

// The grid is wider than a 1024 pixel screen: shrunk, the whole converter stays in
// view, which scrolling would not give. Each way is shrunk only as far as the screen
// asks; the headings keep their height (two lines of text) and the OK button its
// size, and the pictures are drawn to their buttons.
void CCircuitDlg::FitToWorkArea() {
    const fw::Rect client = GetClientRect();
    const fw::Size frame = GetFrameExtra();
    // A frame the window system has not told is allowed for.
    const fw::FrameMargins margins = frame.cx > 0 || frame.cy > 0
                                         ? fw::FrameMargins{0, frame.cy, frame.cx, 0}
                                         : fw::FrameAllowance(fw::Windows().GetDialogBaseUnits().baseY);
    const fw::Rect area = fw::Windows().GetWorkArea();
    const double sx = fw::FitScale({client.Width(), 1}, margins, area);
    const double sy = fw::FitScale({1, client.Height()}, margins, area);
    if (sx >= 1.0 && sy >= 1.0) return;
    auto x = [sx](int v) { return static_cast<int>(std::lround(v * sx)); };
    auto y = [sy](int v) { return static_cast<int>(std::lround(v * sy)); };
    const int width = x(client.Width()), height = y(client.Height());
    for (const auto& c : Controls()) {
        const fw::Rect r = c->GetRect();
        if (c->GetKind() == fw::ControlKind::OwnerDrawButton) {
            c->MoveWindow({x(r.left), y(r.top), x(r.right), y(r.bottom)}, FALSE);
        } else if (c->GetKind() == fw::ControlKind::Static) {
            const int bottom = y(r.bottom);
            c->MoveWindow({x(r.left), std::max(0, bottom - r.Height()), x(r.right), bottom}, FALSE);
        } else {
            const int left = (width - r.Width()) / 2, top = height - (client.Height() - r.top);
            c->MoveWindow({left, top, left + r.Width(), top + r.Height()}, FALSE);
        }
    }
    SetWindowPos(0, 0, width + frame.cx, height + frame.cy, fw::SWP_NOMOVE | fw::SWP_NOZORDER);
}

BOOL CCircuitDlg::OnInitDialog() {
    fw::Dialog::OnInitDialog();
    FitToWorkArea();
    CenterWindow();
    for (int id = IDC_PICTURE_FIRST; id < IDC_PICTURE_FIRST + kPictureButtons; ++id)
        OnClicked(id, [this, id] { OnPicture(id); });
    if (!m_pDesign) return TRUE;
    CPwrQuorraDoc& d = *m_pDesign;
    auto set = [this](int column, int row, WORD variant) {
        m_bitmaps[size_t(kColumns[column].first + row - IDC_PICTURE_FIRST)] = CircuitPictureId(column, variant);
    };
    const WORD source = d.GetLineFilter()->GetLineSourceType();
    const int phases = source == CLineFilter::SOURCE_3_PHASE_AC ? 3 : source == CLineFilter::SOURCE_2_PHASE_AC ? 2 : 1;
    for (int r = 0; r < phases; ++r) {
        set(0, r, d.GetLineFilter()->GetTopology());
        set(1, r, d.GetLineRectifier()->GetTopology());
    }
    set(2, 0, d.GetInputCapacitor()->GetTopology());
    set(3, 0, d.GetPrimarySection()->GetTopology());
    const int n = d.GetRequirements()->CountEnabledOutputs();
    if (n >= 1 && n <= 4) {
        CSection* const sections[5][4] = {
            {d.GetSecondarySection1(), d.GetSecondarySection2(), d.GetSecondarySection3(), d.GetSecondarySection4()},
            {d.GetOutputChoke1(), d.GetOutputChoke2(), d.GetOutputChoke3(), d.GetOutputChoke4()},
            {d.Get1StgOutputFilter1(), d.Get1StgOutputFilter2(), d.Get1StgOutputFilter3(), d.Get1StgOutputFilter4()},
            {d.Get2StgOutputFilter1(), d.Get2StgOutputFilter2(), d.Get2StgOutputFilter3(), d.Get2StgOutputFilter4()},
            {d.GetLoadNetwork1(), d.GetLoadNetwork2(), d.GetLoadNetwork3(), d.GetLoadNetwork4()}};
        for (int col = 0; col < 5; ++col)
            for (int r = 0; r < n; ++r) set(4 + col, r, sections[col][r]->GetTopology());
    }
    set(9, 0, d.GetVoltageErrorAmp()->GetTopology());
    set(10, 0, d.GetOptoIsolator()->GetTopology());
    set(11, 0, d.GetControlSection()->GetTopology());
    return TRUE;
}

void CCircuitDlg::OnDrawItem(int id, fw::Canvas& dc, const fw::Rect& rc) {
    const UINT bitmap = GetBitmapId(id);
    if (bitmap == 0) return;
    fw::Image picture;
    if (!LoadSectionPicture(bitmap, picture)) {
        ReportMessage1(kModuleCircuitDlg, 13501, FALSE);
        return;
    }
    // On white, line by line at the button's scale: shrinking the picture's
    // pixels instead greys and merges its lines.
    dc.FillRect(rc, fw::colors::White);
    fw::Rect at = ThumbnailPlace(bitmap, picture, rc);
    at.Offset(rc.left, rc.top);
    const int saved = dc.SaveDC();
    dc.SetClip(&rc);
    if (!DrawSectionPicture(bitmap, dc, at)) dc.StretchImage(picture, at, {0, 0, picture.Width(), picture.Height()});
    dc.SetClip(nullptr);
    dc.RestoreDC(saved);
}

void CCircuitDlg::OnMouseMove(UINT, fw::Point p) {
    bool enlarges = false;
    for (int id = IDC_PICTURE_FIRST; id < IDC_PICTURE_FIRST + kPictureButtons; ++id)
        if (const fw::Control* c = GetDlgItem(id); c && c->GetRect().PtInRect(p)) enlarges = RealPicture(GetBitmapId(id));
    SetCursor(enlarges ? fw::CursorKind::Hand : fw::CursorKind::Arrow);
}

void CCircuitDlg::OnPicture(int id) {
    const UINT bitmap = GetBitmapId(id);
    if (!RealPicture(bitmap)) return;
    CEnlargedPictureDlg dlg(bitmap, this, CircuitPictureTitle(id, bitmap));
    dlg.DoModal();
}

std::string CircuitPictureTitle(int buttonId, UINT bitmapId) {
    for (size_t col = 0; col < std::size(kColumns); ++col) {
        const Column& k = kColumns[col];
        if (buttonId < k.first || buttonId >= k.first + k.rows) continue;
        // The heading on one line: "Opto-\nIsolator" joins, the others take a space.
        std::string title;
        for (const char* c = k.heading; *c; ++c)
            if (*c != '\n') title += *c;
            else if (title.empty() || title.back() != '-') title += ' ';
        if (col >= 4 && col <= 8) title += " " + std::to_string(buttonId - k.first + 1);  // the output
        const UINT text = PictureTitleId(bitmapId);
        const char* variant = text ? res::FindString(text) : nullptr;
        return variant ? title + ": " + variant : title;
    }
    return {};
}

CEnlargedPictureDlg::CEnlargedPictureDlg(UINT bitmapId, fw::Window* parent, std::string title)
    : fw::Dialog(IDD_ENLARGED_PICTURE, parent), m_nBitmapId(bitmapId), m_title(std::move(title)) {}

BOOL CEnlargedPictureDlg::OnInitDialog() {
    fw::Dialog::OnInitDialog();
    if (!m_title.empty()) SetWindowText(m_title);
    fw::Image picture;
    if (!LoadSectionPicture(m_nBitmapId, picture)) {
        ReportMessage1(kModuleCircuitDlg, 13504, FALSE);
        ReportMessage(52025, TRUE);
        return FALSE;
    }
    m_nMarginX = kPictureX;
    m_nMarginY = kPictureY;
    const int width = 2 * m_nMarginX + picture.Width() + GetFrameExtra().cx;
    const int height = 2 * m_nMarginY + picture.Height() + 50;
    SetWindowPos(0, 0, width, height, fw::SWP_NOMOVE | fw::SWP_NOZORDER);
    CenterWindow();
    if (fw::Control* ok = GetDlgItem(fw::IDOK)) {
        const fw::Rect r = ok->GetRect();
        ok->MoveWindow(width / 2 - r.Width() / 2, height - 50, r.Width(), r.Height(), TRUE);
    }
    return FALSE;
}

void CEnlargedPictureDlg::OnPaint(fw::Canvas& dc) {
    fw::Image picture;
    if (!LoadSectionPicture(m_nBitmapId, picture)) {
        ReportMessage1(kModuleCircuitDlg, 13506, FALSE);
        return;
    }
    dc.DrawImage(picture, m_nMarginX, m_nMarginY);
}
