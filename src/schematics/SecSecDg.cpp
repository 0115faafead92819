// The secondary rectifier's picture: each of the two rectifiers is a plain
// diode or a synchronous rectifier, chosen on a click; OK wants both alike.
#include <memory>
#include <new>

#include "circuit/SecSec.h"
#include "records/Utils.h"
#include "schematics/SchemParts.h"
#include "setup/RectDlg.h"

using namespace schem;

namespace {

// Module number passed in the class row; the editing dialogs and the okCheck below use their own
// literal numbers.
constexpr UINT kModuleSecSecDg = 56074;
using S = CSecondarySection;

// Edits rectifier N (1 or 2) in two steps. A chooser dialog writes the picked kind into choice,
// and the matching editor then works on copies. If the chooser closes with neither button, choice
// stays IDCANCEL and nothing changes. A kind switch with equal values still returns TRUE, because
// the new kind is itself a change to the section.
template <int N>
BOOL EditRectifier(CSection& section, const char*, const SchematicContext&) {
    S& s = static_cast<S&>(section);
    CDiode& diode = N == 1 ? s.GetDiodeRectifier1() : s.GetDiodeRectifier2();
    CTransistorFE& fet = N == 1 ? s.GetTransistorRectifier1() : s.GetTransistorRectifier2();
    const int32_t kind = N == 1 ? s.GetRectifier1Kind() : s.GetRectifier2Kind();
    // N is a template constant, so each instantiation uses only one side of these conditionals;
    // the lambda holds s by reference and sets the kind on the section itself.
    auto setKind = [&s](int32_t k) { N == 1 ? s.SetRectifier1Kind(k) : s.SetRectifier2Kind(k); };

    int choice = fw::IDCANCEL;
    CRectifierDlg ask(&choice, IDD_RECTIFIER, N == 1 ? "Rectifier 1" : "Rectifier 2", nullptr);
    ask.DoModal();
    if (choice == IDC_RECT_NON_SYNCHRONOUS) {
        std::unique_ptr<CDiode> copy(new (std::nothrow) CDiode);
        if (!copy) {
            ReportMessage(52094, TRUE);
            return FALSE;
        }
        *copy = diode;
        CDiodeRectifierDlg dlg(copy.get(), IDD_DIODE_RECTIFIER, N == 1 ? "Diode 1" : "Diode 2", nullptr);
        // Only inequality of the records is used, so !(a != b) means equal. Example: kind already
        // NON_SYNCHRONOUS and the copy unchanged gives FALSE; kind SYNCHRONOUS with the same diode
        // values gives TRUE.
        if (dlg.DoModal() != fw::IDOK || (kind == S::NON_SYNCHRONOUS && !(*copy != diode))) return FALSE;
        setKind(S::NON_SYNCHRONOUS);
        diode = *copy;
        return TRUE;
    }
    if (choice == IDC_RECT_SYNCHRONOUS) {
        // Both copies must exist before the dialog opens; if either allocation fails, the message
        // is reported and the section is left untouched.
        std::unique_ptr<CDiode> d(new (std::nothrow) CDiode);
        std::unique_ptr<CTransistorFE> t(new (std::nothrow) CTransistorFE);
        if (!d || !t) {
            ReportMessage(52094, TRUE);
            return FALSE;
        }
        *d = diode;
        *t = fet;
        CSynchronousRectifierDlg dlg(d.get(), t.get(), N == 1 ? "Synchronous Rectifier 1" : "Synchronous Rectifier 2",
                                     IDD_SYNCHRONOUS_RECTIFIER, nullptr);
        // As in the diode branch, the data counts as unchanged only if the kind already matches
        // and both the diode and the transistor copies equal the originals.
        if (dlg.DoModal() != fw::IDOK || (kind == S::SYNCHRONOUS && !(*d != diode) && !(*t != fet))) return FALSE;
        setKind(S::SYNCHRONOUS);
        diode = *d;
        fet = *t;
        return TRUE;
    }
    return FALSE;
}

// Any kind other than NON_SYNCHRONOUS reads "Sync".
template <int N>
std::string KindLabel(CSection& section) {
    const S& s = static_cast<S&>(section);
    return (N == 1 ? s.GetRectifier1Kind() : s.GetRectifier2Kind()) == S::NON_SYNCHRONOUS ? "Non Sync" : "Sync";
}

// The okCheck of this variant. When the two kinds match, it copies them into the section's single
// synchronous flag before OK goes on. Mixed kinds report a message and return false, so the dialog
// stays open.
bool BothAlike(CSection& section) {
    S& s = static_cast<S&>(section);
    if (s.GetRectifier1Kind() == S::NON_SYNCHRONOUS && s.GetRectifier2Kind() == S::NON_SYNCHRONOUS) {
        s.SetSynchronous(FALSE);
        return true;
    }
    if (s.GetRectifier1Kind() == S::SYNCHRONOUS && s.GetRectifier2Kind() == S::SYNCHRONOUS) {
        s.SetSynchronous(TRUE);
        return true;
    }
    ReportMessage(53016, TRUE);
    return false;
}

}  // namespace

const std::vector<SchematicClass>& SecondarySectionSchematics() {
    // Built once, on the first call, by the lambda; later calls return the same vector.
    static const std::vector<SchematicClass> classes = [] {
        // One variant, topology 0. Both groups are drawn as diodes and pass no caption, so each
        // editor sets its own titles. The two kind labels anchor on hot-spot records 1 and 3.
        SchematicClass c{SectionKind::SecondarySection,
                         0,
                         51640,
                         1,
                         kModuleSecSecDg,
                         4600,
                         {{nullptr, &EditRectifier<1>, Symbol::Diode, "Rectifier 1"},
                          {nullptr, &EditRectifier<2>, Symbol::Diode, "Rectifier 2"}},
                         {{1, &KindLabel<1>}, {3, &KindLabel<2>}}};
        c.okCheck = &BothAlike;
        return std::vector<SchematicClass>{c};
    }();
    return classes;
}
