// The single-switch primary with a passive (RCD) clamp: the loop that the primary winding
// sees in each switch state, and the clamp network's own state. Backward Euler, s = 1/h;
// every branch in the form V = z·I + e (AnalMBranch.h).
//
// Circuit: the winding's dotted end on the bulk node, its other end on the drain D. Switch 1
// (Ron while on, the open resistance while off) from D to the sense resistor (R with its ESL)
// and the return. The clamp rectifier (Vf, Rd) from D to the clamp node K; the clamp
// capacitor and the clamp resistor in parallel from K back to the bulk node, so the clamp
// holds the drain above the bulk by its own voltage.
//
// Clamp network seen from K towards the bulk node (I entering K):
//     capacitor group  Vk = zc·Ic + ec        resistor  Vk = Rcl·Ir        I = Ic + Ir
//     =>  Vk = zn·I + en,  the parallel form of the two (ParallelBranches).
// Primary loop, Vw = Vbulk - VD = A·Ip + B, with Vbulk = ebulk - zbulk·Idraw:
//   state 2 (switch on):   VD = (Ron + zsr)·Ip + esr, Idraw = Ip
//                          A = -(zbulk + Ron + zsr),  B = ebulk - esr
//   state 0 (all open):    as state 2 with the open resistance for Ron
//   state 1 (clamp rectifier conducting): VD = Vbulk + Vf + Rd·Ip + zn·Ip + en; the current
//                          leaves the bulk node through the winding and comes back into it
//                          through the clamp, so Idraw = 0 and the bulk drops out:
//                          A = -(zn + Rd),  B = -(en + Vf)
// In states 0 and 2 the rectifier blocks and the network only discharges: I = 0.
// The off paths of the blocking devices (open resistance, 1e5 ohm and up) are left out of
// the loop, as in the two-switch loops.
// At the clamp's end (its current, the primary's, at zero) the open switch R alone holds the
// drain, so the winding shows Vw = Vbulk - R·Im at once, Im the core's current then (the forward
// rectifier's open current reflected; over 1 + g·R with a core-loss conductance g across it).
// Where that is positive and an output's freewheel rectifier carries its choke, the forward
// rectifier conducts within the leakage's Llk/R (picoseconds) and carries Vbulk/R - Im, the two
// rectifiers holding the core at the difference of their drops; where it is negative the winding
// falls towards zero. Left open for the step after the end, the forward rectifier would block
// Lp·s·(Vbulk - R·Im)/(R + Lp·s), the more as the step shrinks. (AnalSetT.cpp puts it on.)
//
// Energy balance that the clamp settles to (used by the regression design): each cycle the
// clamp takes the magnetising current Im from its turn-off value down to 0 at the slope
// (Vcl + Vf)/Lp, a charge Im²·Lp/(2·(Vcl + Vf)); at the clamp's voltage that is the energy
// ½·Lp·Im²·Vcl/(Vcl + Vf), which the resistor burns as Vcl²/Rcl each period T:
//     Vcl·(Vcl + Vf) = Rcl·½·Lp·Im²/T
//
// The single switch with resonant reset: the reset capacitor Cr across switch 1 (drain to
// source), the source on the sense resistor, the winding from the bulk to the drain. The
// switch element beside the capacitor (I drain to source) is Ron while on, the body diode
// V = Rbd·I - Vbd while that conducts, the open resistance otherwise; the pair is one
// branch Vds = zds·I + eds (ParallelBranches), and the whole primary current passes it:
//   Vw = Vbulk - Vds - Vsense, Idraw = Ip   =>   A = -(zbulk + zds + zsr),  B = ebulk - eds - esr
// After the switch turns off the magnetising current rings with Cr: from the winding's
// zero crossing (Vds = Vbulk) on, with the secondary rectifiers off, the peak is
//     Vpk = Vbulk + sqrt(Lp/Cr · Im² + (energy the leakage hands to Cr)·2/Cr)
// and the ring back below the return is held by the body diode, through which the
// magnetising current, now negative, flows back into the bulk until the next turn-on.
//
// The single switch with an active clamp: the clamp switch SW2 (Ron2, its channel driven
// while switch 1 is off, so it carries the current both ways) and the clamp capacitor in
// series from the drain back to the bulk node. While switch 1 is off (state 1) the winding is
// held at minus the clamp's voltage, and the current comes back into the bulk node:
//     VD = Vbulk + Ron2·Ip + Vc,  Vc = zc·Ip + ec   =>   A = -(zc + Ron2),  B = -ec,  Idraw = 0
// while on (state 2) it is the single switch's loop above. The magnetising current runs
// through zero in the clamp interval and the clamp settles where the winding's volt-seconds
// balance: Vp·D = Vc·(1 - D), Vc = Vp·D/(1 - D).
// In the dead times a body diode stands for a channel: the clamp switch's (Vf2, Rd2) carries a
// positive current into the clamp, VD = Vbulk + Vf2 + Rd2·Ip + Vc, so B = -(ec + Vf2), A as
// above with Rd2; switch 1's carries a negative one up from the return, VD = Vsense - Vbd +
// Rbd·Ip, the single switch's loop with the element {Rbd, -Vbd} for {Ron, 0}. Each element is a
// branch V = z·I + e, and the loops are
//   state 1, 3:   A = -(zc + zclamp),              B = -(ec + eclamp)
//   state 0, 2:   A = -(zbulk + zsw + zsr),        B = ebulk - esw - esr
// With a dead time td at the off-edge the clamp sees Vf2 more for td, and at the on-edge the
// winding takes Vp + Vbd from the clamp switch's turn-off, td' before switch 1's channel:
//   Vp·D·T + (Vp + Vbd)·td' = Vc·((1 - D)·T - td') + (Vc + Vf2)·td
//
// Current sense transformer (the variants sensed by a transformer), its primary in the place
// of the sense resistor: two coupled windings, the primary Lp, the secondary Ls, M = k·sqrt(Lp·Ls).
// Referred through the ratio n = M/Ls (N1/N2 for a tight core) they are a primary leakage
// Ll = Lp - M²/Ls = (1 - k²)·Lp in series with a magnetising inductance Lm = M²/Ls = k²·Lp
// across an ideal n:1 transformer, the secondary with no leakage of its own:
//     Vp = Lp·dI/dt - M·dIs/dt = Ll·dI/dt + Lm·dIm/dt,     Im = I - Is/n
//     Vs = M·dI/dt - Ls·dIs/dt = (Lm·dIm/dt)/n
// The power stage drives I, so Is follows from I alone; Ll adds its Ll·dI/dt to the switch
// path whatever the secondary does, from the path's current Ipath at the step's start:
//     V += Ll·s·(I - Ipath)
// It carries the loop's current wherever the path is in the loop, so Ipath is the loop's
// current at the step's start; where the path joins the loop (a clamp or reset interval ends)
// it takes the loop's current as it stands, and the small energy ½·Ll·I² that a real switch
// node would ring away is dropped, as a snubber would.
// What it costs the converter: Ll stands in series with the power transformer's primary, so
// seen from a secondary (Lp, Ls, k the power windings; Thevenin of the primary behind Ll)
//     E'   = k·Vp·sqrt(Ls/Lp)·Lp/(Lp + Ll)            (the divider Ll : Lp)
//     Llk' = Ls - k²·Ls·Lp/(Lp + Ll) ≈ Ls·(1 - k²) + (k²·Ls/Lp)·Ll
// The turn-on commutation lasts Llk'·IL/E' instead of Llk·IL/E: with the part's preset
// (Lp 10 uH, k² = 0.98, Ll = 0.2 uH) on a 48 V, 1:1 forward at 2.5 A and 100 kHz that is
// 10 ns more, 0.1 % of duty and 0.4 % of a quarter-duty output, and the on-time's slope adds
// its share through the divider: 0.57 % of output at a fixed duty, less at a higher input
// voltage. A closed loop takes it back in duty.
// The rectifier and the core. While the rectifier conducts (switch 1 on, its current forward) the
// secondary loop is the sense resistor Rs, the secondary winding Rsec and the rectifier,
// Vf + Rd·Is: R = Rs + Rsec + Rd, seen from the primary as r = n²·R behind the drop n·Vf, across
// Lm (Iw the primary winding's current):
//     V1 = Lm·dIm/dt = r·(Iw - Im) + n·Vf,     Is = n·(Iw - Im)
// Backward Euler, x = Lm·s:
//     Im = (r·Iw + n·Vf + x·Imprev) / (x + r)
//     V1 = x·r/(x + r)·Iw + x·(n·Vf - r·Imprev)/(x + r)
// Continuously dIm/dt = (Iw + Vf/(n·R) - Im)/τ, τ = Lm/(n²·R) = Ls/R: the drop is a further
// primary current Vf/(n·R) that the magnetising current relaxes towards. Under a constant I the
// sensed current falls by n·(I + Vf/(n·R))·(1 - exp(-t/τ)); on a straight segment I = a + b·u,
// with a' = a + Vf/(n·R),
//     Im(u) = a' - b·τ + b·u + (Im0 - a' + b·τ)·exp(-u/τ).
// A drop above the burden's Rs·Is more than doubles the droop. An Lm of 0 (no primary
// inductance) is an ideal core: Im = 0, V1 = r·Iw + n·Vf.
// The rectifier stops where its current would reverse (Im reaching Iw). From there, while the
// switch path carries forward current, the secondary is open and the core carries the whole
// winding current ("holding"):
//     Im = Iw,    V1 = x·(Iw - Imprev)
// and the rectifier sees the secondary's open voltage V1/n; it conducts again once that passes
// Vf (a current rising faster than n·Vf/Lm). When the path stops carrying forward current (the
// switch off, or its current reversed) the core resets within the step: the rectifier's open
// resistance, seen as n²·Roff (100 ohm at 1:100 and 1 Mohm), or its breakdown empties Lm in
// nanoseconds, faster than the off-time's steps resolve; the rectifier is given no reverse
// voltage for it, and the next conduction starts from Im = 0.
// The primary's terminals, V = Rp·Iw + Ll·s·(Iw - Iwprev) + V1, as a branch:
//     conducting   zw = Rp + Ll·s + x·r/(x + r),   ew = -Ll·s·Iwprev + x·(n·Vf - r·Imprev)/(x + r)
//     holding      zw = Rp + Ll·s + x,             ew = -Ll·s·Iwprev - x·Imprev
//     resetting    zw = Rp + Ll·s,                 ew = -Ll·s·Iwprev
// Losses (AnalMLoss.h): Rp and Rsec are the windings' effective resistances from their AC
// resistances, and the core loss a conductance g across the primary's terminals; with the path's
// current I = Iw + g·V,
//     z = zw/(1 + g·zw),  e = ew/(1 + g·zw),   Iw = I - g·V,
// and the leakage starts from Iwprev = Ipath - g·Vprev.
// After the solve: the burden's voltage Rs·Is (the sensed voltage), the rectifier's Vf + Rd·Is
// (holding: V1/n), the core's V1 = n·(R·Is + Vf).
// A saturable core is looked up at Im; the secondary follows in the ratio of the primary to
// its table's point at 0 A, so n stays and Lm scales with Lp.
//
// The single switch with a reset winding: a third winding on the core (Lr, Rr; mutuals Mpr to
// the primary, Mrs[j] to the secondaries) whose reset rectifier (Vf, Rd) returns the
// magnetising energy to the bulk: the rectifier from the return into the reset winding's dotted
// end, its other end on the bulk node, so that while it conducts (state 1)
//     Vr = -(Vbulk + Vf + Rd·Ir),  Idraw = -Ir     =>   A = -(zbulk + Rd),  B = -(ebulk + Vf)
// and the primary winding is open (Ip = 0). While the switch is on (state 2, or all open in
// state 0) the reset rectifier blocks and the reset winding is open (Ir = 0). So one of the
// two carries the core's current at a time, and it is the centre of the transformer terms
// (AnalMXfmr.h) with its own inductance and mutuals. When the centre changes, the current the
// open winding carried at the start of the step is handed to the centre by their mutual, as the
// flux it drove: Icentre,prev += Iopen,prev·Mpr/Lcentre, and the open winding starts from zero.
// Left to the open winding, its current would fall to zero within the one step and drive an
// impulse of L·I/h through every winding: a spike that grows as the step shrinks.
// The reset then holds the primary at -(Vbulk + Vf)·Np/Nr, so the switch sees about
// Vbulk·(1 + Np/Nr) while the core resets.
// With a core-loss conductance g across the primary, referred to the reset winding as
// g·Lp/Lr while that carries the core, the rectifier carries Ir - g·Vr and stops where the
// winding's own current Ir has fallen to g·(Vbulk + Vf): the core's current then runs on through
// the resistance, not the rectifier. It is handed to the primary as any centre's change is
// (Ip = Ir·Mpr/Lp), the primary at -Ip/g falling from the reset's level with the time constant
// Lp·g; the secondaries see the reset's polarity and stay off. Dropped there, the secondary
// took the core's current back with both its rectifiers on.
//
// The reset rectifier's breakdown. While the switch is on the rectifier blocks Vbulk + Vr
// (Vr ≈ Vbulk·Nr/Np); where that reaches its breakdown voltage Vbr (a bulk ringing up behind
// the line filter) it clamps the reset winding at Vr = Vbr - Vbulk below what the primary
// drives, and the two windings conduct together: the leakage between them carries a current
// from the bulk through the primary and back through the reset winding and the breakdown
// (Ir < 0, cathode to anode), which takes Vbr·|Ir| from the bulk's ring. With Ir the reset
// winding's current in its rectifier's forward sense and the bulk giving Idraw = Ip - Ir:
//     reset winding  Vr = Rr·Ir + Lr·s·(Ir - Irprev) + Mpr·s·(Ip - Ipprev) + Σ d[j]·(Is[j] - Isprev[j])
//     its loop       Vr = Vbr - Vbulk = Vbr - ebulk + zbulk·(Ip - Ir)          (d[j] = Mrs[j]·s)
//     =>  Ir = (q·Ip - Σ d[j]·Is[j] + er)/zrr,   zrr = Rr + Lr·s + zbulk,   q = zbulk - Mpr·s,
//         er = Vbr - ebulk + Lr·s·Irprev + Mpr·s·Ipprev + Σ d[j]·Isprev[j].
// The primary's loop is the switch's, Vw = A·Ip + B + zbulk·Ir (the bulk's drop carries the
// reset's share), and its winding gains Mpr·s·(Ir - Irprev); taking zbulk·Ir to the winding's
// side, Vw - zbulk·Ir = zpp·Ip + Σ c[k]·Is[k] + ep - Mpr·s·Irprev - q·Ir, the loop keeps its
// form and the reset winding's row folds into the terms of AnalMXfmr.h:
//     zpp' = zpp - q²/zrr,   c'[k] = c[k] + q·d[k]/zrr,   ep' = ep - Mpr·s·Irprev - q·er/zrr,
//     m'[j] = m[j] + d[j]·q/zrr,   zs'[j][k] = zs[j][k] - d[j]·d[k]/zrr,
//     es'[j] = es[j] + d[j]·(er/zrr - Irprev)
// (symmetric as before: c' = m'). Ir follows from the solved Ip and Is. With a core-loss
// conductance g across the primary the centre's shunt sees Vw - zbulk·Ir, off by g·zbulk·Ir
// (zbulk the bulk's ESR and h/C: milliohms). The breakdown is a device of the one device rule
// (AnalDevices.h, the reset path while the switch is on): open below Vbr, conducting its
// current beyond; a step that ends it past Vbr is taken again with it conducting, one that
// carries its current through zero again with it open, the winding then cut by the linkages as
// any opening winding. Every switch edge opens it (at the turn-off the cut keeps the linkages
// of the current it carried).
//
// The switch's turn-off. Keeping every conducting winding's linkage while the primary's current
// I stops leaves over the energy of the primary's leakage to them,
//     E = ½·L'·I²,   L' = Lp - m'·C⁻¹·m   (C, m the kept windings' inductances and mutuals),
// in general E = -½·Σ Io·ΔΦo over the windings the cut opens. The drawn circuit has no part
// that takes it: the primary's current charges the capacitance C at the drain (the switch's
// output capacitance and the primary winding's) from the on-state's 0 V, the other windings
// held by their rectifiers, so the drain rings about the level V0 where L' sees no voltage,
//     V0 = Vbulk + (Vbulk + Vf)·Mpr/Lr,     ½·C·(Vpk - V0)² = ½·C·V0² + E,
// comes back to the return with the current -I (a ring of L' = 2 uH in 0.2 pF lasts 2 ns), and
// switch 1's body diode carries it back into the bulk against about V0 + Vbd, the reset winding
// taking what the primary gives up: the energy returns to the bulk within L'·I/(V0 + Vbd) (some
// 60 ns on reset_winding). Where Vpk passes the switch's breakdown Vbr the drain stops there,
// the breakdown takes the rest of the leakage's current, and what the capacitance gives back on
// the way down is the part that returns:
//     Eback = ½·C·(Vbr - V0)² - ½·C·V0² = ½·C·Vbr·(Vbr - 2·V0),    Ebd = E - Eback
// (Ebd = E with no capacitance; no breakdown given and no capacitance: the peak is unbounded).
// The leakage's current i falls through the breakdown against Vbr - V0, a charge
// Q = L'·i²/(2·(Vbr - V0)), so the breakdown dissipates Vbr·Q = Ebd·Vbr/(Vbr - V0): Ebd of it
// from the leakage and V0·Q through the windings from the bulk, Vbulk·Q by the primary and
// (V0 - Vbulk)·Q that the reset winding returns the less.
// That holds while the reset winding alone takes what the primary drops. In the circuit an
// output's forward rectifier still carries its choke when the drain passes the bulk; its
// freewheel rectifier catches the choke, and with both on the winding is held at
// vs = Vf1 - Vf2 (about 0 V) until its forward current has fallen to zero. Through the
// breakdown every winding is then held at a fixed voltage (the primary at Vbulk - Vbr, the
// reset winding at -(Vbulk + Vf), each such secondary at vs; one driven backwards past its
// rectifier's breakdown at -(Vbr' + Vf2)), so with L the windings' inductances and mutuals and
// v their voltages the currents move in straight lines, L·di/dt = v, a winding whose rectifier
// stops at zero current dropping out (held at zero) and one whose open voltage passes a clamp
// joining it. The drain's rise from 0 V to Vbr charges C: C·dVd/dt = ip, so
//     i² = I² + 2·C·∫ (dip/dt)(Vd) dVd   over 0..Vbr,
// the primary's rate with the drain at Vd and the windings held as they are there (below V0 the
// reset winding is still open and the secondary alone holds the core near zero, so the drain
// rises about the bulk, not V0: at 100 pF and 250 V on reset_winding the circuit's breakdown
// takes 0.78 W, the ring about V0 alone 0.96 W). The primary's current falls from i to zero
// over the spans and the breakdown carries Q = Σ (i0·Δt + ½·(di/dt)·Δt²). With the reset winding
// alone that is the L'·i²/(2·(Vbr - V0)) above; with the secondary held beside it the primary's
// rest is lower, nearer the bulk (reset_winding at its 2 uH and 2 uH: about 72 V, not
// V0 = 96.4 V), and with 20 uH to the reset winding and a tight secondary the primary falls
// against the secondary's clamp until that lets go: at 150 V, V0 near the rating made the named
// watts 16 times the circuit's. (Where the primary's current would not come back, the form
// about V0 stands.)
// The energy: of Vbr·Q the leakage gives Ebd and the bulk the rest, Vbulk·Q through the primary
// and the remainder as the reset's returning the less; the core's state after the ring is the
// one without the breakdown. The run hands the centre E - Ebd as below, and takes Vbr·Q - Ebd
// from the centre's own linkage ψc = Lc·ic + Σ Mcs·is (the other windings' currents kept, the
// magnetising energy the reset would return), δ from ψc·δ + ½·Lc·δ² = -(Vbr·Q - Ebd), no more
// than it holds: the reset returns that much less (and ends a little earlier than the circuit's),
// the line's average the circuit's. (Taken
// along the hand-over below instead, with a secondary kept, Lc' is the 2 uH leakage alone, and
// the secondary's current ran away: 105 W out of 7 W in.)
// The run keeps one of the two primary windings conducting, so it does not step the body
// diode's 60 ns: it hands E - Ebd to the centre (the reset winding) instead, whose rectifier
// returns it to the bulk over the reset. With the kept secondaries' linkage held, the centre's
// own inductance is Lc' = Lc - mcs'·Css⁻¹·mcs, and the energy it takes from a change δ of its
// current ic is Lc'·(ic·δ + ½·δ²):
//     δ = sign(ic)·sqrt(ic² + 2·(E - Ebd)/Lc') - ic,   each kept secondary following by -Css⁻¹·mcs·δ.
// The energy is the circuit's; the core's excursion is a little larger than the circuit's (the
// body diode's interval holds the core at about zero volts, the hand-over lengthens the reset by
// Lr·δ/(Vbulk + Vf), 2 % on reset_winding). The flux-keeping cut alone dropped E in the switch:
// reset_winding's line power 2.9 % high, 0.749 W of 25.25 W.
// An output's forward rectifier takes part where the ring drives it past its breakdown. An output
// whose freewheel rectifier is open at the edge is held by its choke in the cut above; in the
// circuit its winding follows the drain (the faster, the tighter it is to the primary), hands its
// current to the freewheel rectifier and swings its forward rectifier backwards to the breakdown
// Vbr within the ring. Through the ring's nanoseconds each clamped winding keeps its linkage, so
// take the secondary s kept beside the centre c (C the 2x2 of Lc, Mcs, Ls; m = (Mco, Mos) to the
// primary, whose current ip falls from I), u = C⁻¹·m:
//     s = is + us·(I - ip).
// Where is0 = is + us·I runs against the forward direction (the tighter winding takes more of I
// than its load carried) the rectifier conducts backwards in its breakdown, the winding at
// vs = -(Vbr + Vf2) in the forward current's sense (the freewheel rectifier's Vf2 in the loop),
// the centre at its clamp vc = -(Vbulk + Vf). The drain then rings on the primary's leakage to
// both clamped windings about the level where that sees no voltage,
//     L'' = Lo - mᵀ·u,   E'' = ½·L''·I²,   V0'' = Vbulk - uᵀ·v,
// which the switch's breakdown splits as above (where is0 is still forward the ring is the cut's,
// E about V0). The ring comes back through the body diode with Ib = sqrt(2·(E'' - Ebd)/L''),
// s rising to is0 + us·Ib, which reaches the breakdown on the way back where is0 did not, and
// the diode holds the drain at -Vbd while ip returns from -Ib to zero, span = L''·Ib/(V0'' + Vbd).
// With every winding at a fixed voltage, C·dx/dt = v - m·dip/dt: s moves by -us·Ib from the
// primary and at the rate
//     ṡ = (Lc·vs - Mcs·vc)/det C      (the difference of the two clamps through the leakage
//                                     between them: (Vbr' - Vr)/(ls' + lr') on a T)
// from the clamps, ending the span at is0 + ṡ·span, and then falls at ṡ to zero. The breakdown
// carries the charge Q of that ramp (the parts where s runs backwards) and dissipates Vbr·Q,
// energy of the ring's and of the core's that the reset would have returned: the run drops it
// from what the centre is handed, and no more than the cut leaves over. (Where ṡ does not bring
// it back, the breakdown clamps the core below the reset's level and takes all the cut leaves.)
// Each output is taken with the centre alone; the ring is the lowest of theirs.
// reset_winding with 20 uH between the primary and the reset winding and from the reset winding
// to the secondary, 2 uH from the primary to the secondary (a T of 1, 19 and 1 uH): is0 0.43 A
// backwards, s 3.4 A after the ring, the body diode's 42 ns bring it to 0.31 A, ṡ 2.7 A/us to zero:
// 9.6 uJ a period in the forward rectifier's 100 V breakdown, 0.96 W, as the drawn circuit; at its
// own 2 uH only the way back reaches it, 0.029 W (the circuit's 0.026 W), and at 5 and 8 uH the
// run takes 0.58 and 0.60 W against the circuit's 0.42 and 0.59 W.
// A core-loss resistance R = 1/g across the primary lies across the ring's capacitance and damps
// it: the ring's energy decays as exp(-t/(R·C)) over the half period π·sqrt(L'·C) it takes to come
// back to the body diode, so the resistance takes the share
//     1 - exp(-π/Q),   Q = R·sqrt(C/L')
// of what would return (all of it with no capacitance, where L' empties into R within L'/R; an
// overdamped ring, Q below ½, nearly all). The run books that to the core's loss and hands the
// rest to the centre. reset_winding with 3-30 W on its transformer (Q 0.01-0.11, L' 2 uH in
// 0.2 pF) read 1.5-2.3 % low in line power, handing the whole return to the reset winding, against
// the drawn circuit with the resistance held; the resistance took 0.5 W more there than the run
// booked to it.
// The turn-on's hand-over. A reset that still conducts at the turn-on (a core that does not reset)
// is cut by the same flux-keeping cut, which drops E = ½·L'·Ir² (L' = Lp - Mpr²/Lr, the primary
// with the reset winding shorted) and a share (1 - k) of the core's current. The drawn circuit
// drops neither: its reset rectifier conducts on beside the switch while L' hands the current
// over, the primary at +Vbulk against the reset winding held at -(Vbulk + Vf), the core's voltage
// near zero, so that the core keeps its current (the three-output preset's 52.5 A through 1 uH:
// 0.58 us, the nodal oracle's 0.6 us). The run does not step that interval: it books E among the
// cuts' losses, so that its energy closes, and says what the hand-over costs beyond the circuit,
// E and its switch path's loss over the interval (TurnOnHandOver, AnalABCPVar.cpp), with its
// share of what the converter takes (59145). Handing the current over by the turns instead (the
// end the circuit reaches) takes a primary current the switch path's own inductance carries from
// zero in the edge's first step: kilovolts forward on the reset rectifier (DeviceKneesPreset).
//
// The two-switch stage while its switches are on (state 2): switch 2 (Ron) from the bulk node B
// to the winding's dotted end T, the winding T to the drain D, switch 1 (Ron) from D over the
// sense branch (Vsense = zsr·I + esr) to the return G. Rectifier 1 (Vf, Rd) from D to B,
// rectifier 2 from G to T. Each conducts where the circuit puts its side past its knee: D above
// the bulk (a sense drop of volts at a saturated core's current), T below the return (a bulk
// rung below it); then the switch beside it and the rectifier share the winding's current Ip.
// With y rectifier 1's current, x rectifier 2's, the switches carry Ip - y (switch 1) and
// Ip - x (switch 2), the bulk gives Idraw = Ip - x - y, Vbulk = eb - zb·Idraw, and
//   T:  Vbulk - Ron·(Ip - x) = -(Vf + Rd·x)
//       =>  (zb + Ron + Rd)·x + zb·y = (zb + Ron)·Ip - eb - Vf
//   D:  (Ron + zsr)·(Ip - y) + esr = Vbulk + Vf + Rd·y
//       =>  zb·x + (zb + Ron + zsr + Rd)·y = (zb + Ron + zsr)·Ip + esr - eb - Vf
// (an open rectifier's row dropped, its current 0), so x = ax·Ip + bx, y = ay·Ip + by. The
// winding, Vw = VT - VD = eb - esr - (zb + 2·Ron + zsr)·Ip + (zb + Ron)·x + (zb + Ron + zsr)·y:
//   A = -(zb + 2·Ron + zsr) + (zb + Ron)·ax + (zb + Ron + zsr)·ay
//   B = eb - esr + (zb + Ron)·bx + (zb + Ron + zsr)·by
// With neither on, the plain state-2 loop. With both on and a stiff bulk (zb = 0) the winding
// sees Ron||Rd on each side: A = -(Ron·Rd/(Ron + Rd) + (Ron + zsr)·Rd/(Ron + zsr + Rd)), and
// the bulk rests at about -Vf however far the core's current would ring it below.
#pragma once

#include <cmath>
#include <cstdint>

#include "analysis/context/AnalEngine.h"
#include "analysis/models/AnalMBranch.h"

inline bool IsTwoSwitch(int32_t topology) { return topology == 0 || topology == 1; }
inline bool IsPassiveClamp(int32_t topology) { return topology == 8 || topology == 9; }
inline bool IsResonantReset(int32_t topology) { return topology == 4 || topology == 5; }
inline bool IsActiveClamp(int32_t topology) { return topology == 6 || topology == 7; }
inline bool IsResetWinding(int32_t topology) { return topology == 2 || topology == 3; }

// The clamp network (capacitor group parallel to the resistor) from the capacitor's voltage
// and current at the start of the step.
int32_t CalcPassiveClampNetworkCoeffs(const CapacitorGroup& cap, double resistance, double s, double voltagePrev,
                                      double capCurrentPrev, BranchPair* capacitor, BranchPair* network);

// The loop of the present switch state: writes loopA, loopB of the store.
//   ron      the switch resistance of the state (Ron, or the open resistance in state 0)
//   sense    the sense resistor's branch; bulk in the store
int32_t CalcPassiveClampLoop(int32_t switchState, double ron, const BranchPair& sense, const BranchPair& network,
                             double rectifierDrop, double rectifierResistance, EngineStore* st);

// After the solve: the clamp's currents and voltages from the primary current.
struct PassiveClampResult {
    double clampCurrent;      // through the rectifier into the network (A)
    double capacitorCurrent;  // (A)
    double resistorCurrent;   // (A)
    double nodeVoltage;       // K above the bulk node (V)
    double capacitorVoltage;  // the capacitor's own voltage after the step (V)
};
PassiveClampResult UpdatePassiveClamp(int32_t switchState, double primaryCurrent, const CapacitorGroup& cap,
                                      double resistance, double s, double voltagePrev, const BranchPair& capacitor,
                                      const BranchPair& network);

// The switch element of the resonant reset beside its capacitor.
BranchPair ResonantSwitchElement(int32_t switchState, int32_t bodyDiodeOn, double onResistance, double open,
                                 double bodyDiodeDrop, double bodyDiodeResistance);
// The loop through the drain-source pair (capacitor group parallel to the switch element).
int32_t CalcResonantResetLoop(const BranchPair& drainSource, const BranchPair& sense, EngineStore* st);

struct ResonantResetResult {
    double drainSourceVoltage;  // (V)
    double capacitorCurrent;    // (A)
    double switchCurrent;       // through the channel or the body diode, drain to source (A)
    double capacitorVoltage;    // the capacitor's own voltage after the step (V)
};
ResonantResetResult UpdateResonantReset(double primaryCurrent, const CapacitorGroup& cap, double s, double voltagePrev,
                                        const BranchPair& capacitor, const BranchPair& drainSource);

// The active clamp's switch 1 (drain to source) and clamp switch (drain to the clamp) as branches
// while their path conducts: the body diode when only it conducts, else the channel, the clamp
// switch's with its body diode beside it once the channel's drop passes the diode's forward
// voltage; switch 1 open outside state 2.
BranchPair ActiveClampSwitchElement(int32_t switchState, int32_t channelOn, int32_t bodyDiodeOn, double onResistance,
                                    double open, double bodyDiodeDrop, double bodyDiodeResistance);
BranchPair ClampSwitchElement(int32_t channelOn, int32_t bodyDiodeOn, double onResistance, double bodyDiodeDrop,
                              double bodyDiodeResistance);
// The winding's path through the bulk and switch 1 while it conducts, as the winding sees it:
// Vw = -z·I + e, I the part of the primary current it carries.
inline BranchPair ActiveClampSwitchPath(const BranchPair& switchElement, const BranchPair& sense, const BranchPair& bulk) {
    return {bulk.z + switchElement.z + sense.z, bulk.e - switchElement.e - sense.e};
}
// What that path carries at the winding's voltage vw.
inline double SwitchPathCurrent(const BranchPair& path, double vw) { return (path.e - vw) / path.z; }
// The active clamp's loop: writes loopA, loopB of the store.
int32_t CalcActiveClampLoop(int32_t switchState, const BranchPair& switchElement, const BranchPair& sense,
                            const BranchPair& capacitor, const BranchPair& clampElement, EngineStore* st);
// Switch state 2 with the clamp switch's body diode conducting beside switch 1: the clamp path
// across the winding and the bulk's, the two in parallel.
int32_t CalcActiveClampBesideLoop(const BranchPair& switchElement, const BranchPair& sense, const BranchPair& capacitor,
                                  const BranchPair& clampElement, EngineStore* st);

// The sense transformer's branch in the switch path.
struct SenseTransformer {
    double primaryResistance;    // Rp (ohm)
    double ratio;                // n = M/Ls
    double senseResistance;      // Rs (ohm)
    double secondaryResistance;  // Rsec (ohm)
    double rectifierResistance;  // Rd (ohm)
    double magnetizingInductance = 0.0;  // Lm = k²·Lp (H); 0: an ideal core
    double leakageInductance = 0.0;      // Ll = (1 - k²)·Lp (H), in the switch path
    double rectifierDrop = 0.0;          // Vf (V)
    double coreConductance = 0.0;        // g across the primary's terminals (S)
};
// Its rectifier over a step.
enum SenseRectifierState : int32_t {
    kSenseCoreReset = 0,    // the path carries no forward current: the core resets
    kSenseConducting = 1,   // the rectifier carries the secondary's current
    kSenseHolding = 2,      // it blocks while the path carries forward current: the core takes it
};
// n and Lm from the windings' inductances (H) and coupling; false for values that give
// no transformer (a secondary inductance that is not positive, a coupling outside (0, 1]).
bool SetSenseTransformerWindings(double primaryInductance, double secondaryInductance, double coupling,
                                 SenseTransformer* ct);
// The ratio n of the part's nominal windings (what saturation leaves unchanged).
inline double SenseTransformerRatio(double primaryNominal, double secondaryNominal, double coupling) {
    return coupling * std::sqrt(primaryNominal / secondaryNominal);
}
// The path's branch of the step (the core-loss conductance across it) from the magnetising
// current and the winding's current at its start. An ideal core does not hold.
BranchPair CalcSenseTransformerBranch(const SenseTransformer& ct, int32_t state, double s = 0.0,
                                      double magnetizingPrev = 0.0, double windingPrev = 0.0);
// The winding's own current from the path's current and the terminals' voltage.
inline double SenseWindingCurrent(const SenseTransformer& ct, double current, double voltage) {
    return current - ct.coreConductance * voltage;
}
// The magnetising current after the step with the winding's current.
double SenseMagnetizingCurrent(const SenseTransformer& ct, int32_t state, double s, double magnetizingPrev,
                               double winding);
inline double SenseSecondaryCurrent(const SenseTransformer& ct, int32_t state, double winding,
                                    double magnetizing = 0.0) {
    return state == kSenseConducting ? ct.ratio * (winding - magnetizing) : 0.0;
}
inline double SensedVoltage(const SenseTransformer& ct, int32_t state, double winding, double magnetizing = 0.0) {
    return ct.senseResistance * SenseSecondaryCurrent(ct, state, winding, magnetizing);
}
// The core's voltage Lm·dIm/dt over the step, seen from the primary.
double SenseCoreVoltage(const SenseTransformer& ct, int32_t state, double s, double magnetizingPrev,
                        double magnetizing, double secondary);
// The rectifier's anode-to-cathode voltage.
double SenseRectifierVoltage(const SenseTransformer& ct, int32_t state, double coreVoltage, double secondary);
// The circuit as drawn, whose rectifier is an anti-parallel pair, beside the run's one path:
// the winding carries Iw whatever the switch, and the pair conducts whichever way the core's
// voltage drives the secondary past the drop (seen from the primary, r = n²·R, d = n·Vf):
//     Lm·dIm/dt = r·(Iw - Im) + d·sign(Iw - Im),   or Im = Iw while |Lm·dIw/dt| <= d.
// In the off-time (Iw = 0) Im returns through the burden and the second diode,
// Lm·dIm/dt = -(r·Im + d), and reaches 0 after τ·ln(1 + r·Im/d), τ = Lm/r (Lm·Im/d as r -> 0,
// never with d = 0). Where that exceeds the off-time the core enters the next on-time still
// holding current, and in the periodic state a DC magnetising current Im settles that the
// burden's current n·(Iw - Im) lacks: over a period with Im nearly constant (τ ≫ T) the core's
// volt-seconds balance, D·(r·(<Iw>on - Im) + d) = (1 - D)·(r·Im + d), so
//     Im ≈ D·<Iw>on - d·(1 - 2·D)/r   (at least 0),
// and the sensed peak is low by n·Rs·Im. The watch (AnalSenseReset.h) steps that piecewise
// circuit exactly for the winding's current linear over each step, Iw0 to Iw at the rate a
// (the run's steps are long against its ramps: its value at the step's end held over the step
// puts the switch current's mean, and so the kept current, high by the ramp's rise times half a
// step, 0.18 points of the share on the 0.7 V preset at a 26 V line). With u = Iw - Im, the pair
// conducts with the sign σ of u, and u relaxes at τ = Lm/r towards τ·k, k = a - σ·d/Lm:
//     u(t) = u0·E + k·τ·(1 - E),   E = exp(-t/τ)   (u0 + k·t without a burden);
// where k has the other sign u reaches zero at t* = τ·ln(1 + z), z = -u0/(τ·k) (-u0/k without
// a burden), and the pair blocks, Im = Iw, while |Lm·a| <= d; past it the other diode conducts
// from u = 0 with k' = a + σ·d/Lm. *gain, dIm/dImprev, carries the period's map's slope: E, 0
// where the pair blocked, and across a change of diode k'·E'/(k·(1 + z)), the change's time
// moving with Im0 (the winding's rise through a kept current at each turn-on: without it the
// map's slope was 0.1 % off, its fixed point 4 % off on the 26 V line, where 1 - slope is 1 %).
double SensePairMagnetizingCurrent(const SenseTransformer& ct, double s, double magnetizingPrev, double windingPrev,
                                   double winding, double* gain);

// The two-switch stage's rectifiers while its switches are on (see the header): their currents
// x (rectifier 2, return to the high-side source) and y (rectifier 1, low-side drain to the
// bulk) as ax·Ip + bx and ay·Ip + by, and the winding's loop A·Ip + B. `on`: bit 0 rectifier 1,
// bit 1 rectifier 2.
struct TwoSwitchOnLoop {
    double ax = 0.0, bx = 0.0, ay = 0.0, by = 0.0;
    double loopA = 0.0, loopB = 0.0;
};
TwoSwitchOnLoop CalcTwoSwitchOnLoop(int32_t on, const BranchPair& bulk, double ron, const BranchPair& sense,
                                    double rectifierDrop, double rectifierResistance);

// The turn-off's drain ring (see "The switch's turn-off"): from the energy E (J) the flux-keeping
// cut leaves over, the drain's rest V0 (V), its capacitance C (F) and the switch's breakdown (V,
// 0 none given), the drain's peak and what the breakdown takes.
struct TurnOffRing {
    double peak = 0.0;        // V; infinite where nothing bounds it
    double taken = 0.0;       // Ebd: the leakage's energy the breakdown takes (J)
    double dissipated = 0.0;  // what the breakdown dissipates in all (J)
};
TurnOffRing SplitTurnOffRing(double energy, double rest, double capacitance, double breakdown);
// An output's forward rectifier in the turn-off's ring (see "The switch's turn-off"): with the
// secondary kept beside the centre, what its breakdown takes and the drain's ring on the
// primary's leakage to both.
struct RectifierBreakdownCut {
    double opening = 0.0;        // I: the primary's current that stops (A)
    double lo = 0.0;             // the primary's inductance (H)
    double lc = 0.0, mcs = 0.0, ls = 0.0;  // the centre's, their mutual, the secondary's (H)
    double mco = 0.0, mos = 0.0;           // the primary's mutuals to them (H)
    double secondary = 0.0;      // is before the cut, in the step's terms (A)
    double forward = -1.0;       // the forward current's sign in those terms
    double centreClamp = 0.0;    // vc (V)
    double breakdown = 0.0;      // Vbr (V); 0: none given
    double freewheelDrop = 0.0;  // Vf2 (V)
    double bulk = 0.0;           // Vbulk (V)
};
struct RectifierBreakdown {
    bool reached = false;     // backwards at the ring's peak (start > 0) or on its way back
    double start = 0.0;       // the backward current the ring leaves it, per the stopped current's sign (A)
    double push = 0.0;        // its change per ampere of the primary's return through the body diode
    double rate = 0.0;        // its rate with both clamped (A/s; below zero where it comes back)
    double leakage = 0.0;     // L'' = Lo - mᵀC⁻¹m (H)
    double ringEnergy = 0.0;  // E'' (J)
    double rest = 0.0;        // V0'' (V)
};
RectifierBreakdown SplitRectifierBreakdown(const RectifierBreakdownCut& c);
// What its breakdown Vbr takes (J) from the ring's energy `returned` past the switch's breakdown
// on the ring's leakage (H) about its rest (V) and the body diode's drop; infinite where its
// current does not come back.
double RectifierBreakdownTaken(const RectifierBreakdown& r, double returned, double leakage, double rest,
                               double bodyDiodeDrop, double breakdown);
// The share of the ring's energy a core-loss conductance g (S) across the primary takes, the drain's
// capacitance C (F) ringing with the leakage L' (H); see "The switch's turn-off".
double TurnOffRingCoreShare(double conductance, double capacitance, double leakage);
// The centre's change of current δ that hands it the energy (J), from its current ic (A) and
// Lc' (H); 0 where that cannot be (no current, no inductance). An energy below zero takes from
// it, down to none.
double HandOverChange(double current, double inductance, double energy);

// The switch's breakdown through the turn-off's ring with every conducting winding held (see
// "The switch's turn-off"): winding 0 the primary, 1 the centre, then the secondaries; all in
// the step's terms (each winding's voltage and current in the sense of its own L·di/dt).
constexpr int32_t kRingWindings = kMaxOutputs + 2;
struct RingWindings {
    int32_t n = 2;
    double l[kRingWindings][kRingWindings] = {};  // inductances and mutuals (H)
    double current[kRingWindings] = {};  // at the cut (A); the primary's above zero
    double held[kRingWindings] = {};     // voltage while it conducts forward (the primary: Vbulk - Vbr)
    double forward[kRingWindings] = {};  // the forward current's sign (the primary's +1)
    double reverse[kRingWindings] = {};  // voltage held backwards in its rectifier's breakdown; 0: none
    double capacitance = 0.0;            // at the drain (F)
    double breakdown = 0.0;              // Vbr (V)
};
// The charge the breakdown carries (C); infinite where the primary's current does not come back;
// 0 where the drain's rise stops short of the breakdown, at `peak` (V) where given.
double RingBreakdownCharge(const RingWindings& w, double* peak = nullptr);

// The reset winding as the centre winding of the transformer terms (the secondaries unchanged).
TransformerParams ResetWindingAsCentre(const TransformerParams& t, const ResetWindingParams& r);
