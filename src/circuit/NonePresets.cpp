/*
 * Recognises, by a section's dynamic class, whether its chosen variant is that class's None
 * variant, and sets the presets that variant gives its parts. A section of any other class matches
 * nothing and is left unchanged.
 */
#include "circuit/NonePresets.h"

#include "circuit/LinFil.h"
#include "circuit/LinRec.h"
#include "circuit/OptoIso.h"
#include "circuit/OutFil2.h"

bool IsNoneVariant(const CSection& s) {
    const WORD v = s.GetTopology();
    // The line filter's None is variant 9, while the rectifier and the two-stage output filter use
    // 0.
    if (dynamic_cast<const CLineFilter*>(&s)) return v == CLineFilter::FILTER_NONE;
    if (dynamic_cast<const CLineRectifier*>(&s) || dynamic_cast<const C2StgOutputFilter*>(&s)) return v == 0;
    if (dynamic_cast<const COptoIsolator*>(&s)) return v == COptoIsolator::kTopologyNone;
    return false;
}

// Only the class is tested, not the chosen variant; the caller decides when the None presets
// apply.
void ApplyNonePresets(CSection& section) {
    // Inductors and capacitors take preset 0 and damping resistors take 1. The line voltage,
    // inductance and resistance are left as they are.
    if (auto* s = dynamic_cast<CLineFilter*>(&section)) {
        s->GetInductorIn1().SetDefaults(0);
        s->GetInductorIn2().SetDefaults(0);
        s->GetInductorDamp().SetDefaults(0);
        s->GetCapacitorIn().SetDefaults(0);
        s->GetCapacitorDamp().SetDefaults(0);
        s->GetResistorDamp1().SetDefaults(1);
        s->GetResistorDamp2().SetDefaults(1);
    } else if (auto* r = dynamic_cast<CLineRectifier*>(&section)) {
        // The rectifier's single shared diode record takes preset 1.
        r->GetDiode().SetDefaults(1);
    } else if (auto* f = dynamic_cast<C2StgOutputFilter*>(&section)) {
        f->GetCapacitorDamp2().SetDefaults(0);
        f->GetCapacitorOut2().SetDefaults(0);
        f->GetInductorOut2().SetDefaults(0);
        f->GetInductorOut3().SetDefaults(0);
        f->GetResistorDamp2().SetDefaults(1);
        f->GetResistorDamp3().SetDefaults(1);
    } else if (auto* o = dynamic_cast<COptoIsolator*>(&section)) {
        o->GetDriverSource().SetDefaults(0);
        o->GetDiodeLED().SetDefaults(0);
        o->GetDriveResistor().SetDefaults(0);
        o->GetDriveTransistor().SetDefaults(0);
        o->GetBiasVoltage().SetDefaults(0);
        o->GetPhotoTransistor().SetDefaults(0);
        o->GetLoadResistor().SetDefaults(0);
        o->GetPoleCapacitor().SetDefaults(0);
        o->GetResistorAmp1().SetDefaults(0);
        o->GetResistorAmp2().SetDefaults(0);
        o->GetOperationalAmplifier().SetDefaults(0);
        o->GetVoltageSourceVRef().SetDefaults(0);
    }
}
