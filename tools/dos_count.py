#!/usr/bin/env python3
"""Counts, frame by frame, the instructions a DOS program executes, from the CPU log that
DOSBox's debugger writes (LOGL: one line per instruction, with its bytes and the registers
before it runs), and turns the counts into clocks on the PCs of the time.

    dos_count.py count LOG > COUNTS.json     the log (a file or a named pipe) to counts
    dos_count.py table COUNTS.json...        the counts and the estimate, in Markdown

A frame is one pass of the frame loop, from one keyboard poll (interrupt 21h, function 0Bh,
called from the start-up's real-mode side) to the next. Within it every instruction is counted
by form (mnemonic and operand kinds: r register, m memory, i immediate), jumps by taken and not
taken, string instructions by their repetitions, and each is put in one part of the frame:
the program (32-bit code), the switches to real mode and back, DOS (DOSBox's own code, at
F000h), and the retrace wait's repeated polls of the status port, which only wait.
"""
import collections
import json
import re
import sys

BYTES = re.compile(r'((?:[0-9A-F]{2} )+)\s*$')
ANALYSIS = re.compile(r'\s+[a-z]s:\[[0-9A-F]+\]=[0-9A-F]+')
REGISTERS = {
    r for base in ('ax', 'bx', 'cx', 'dx', 'si', 'di', 'bp', 'sp')
    for r in (base, 'e' + base)
} | {'al', 'ah', 'bl', 'bh', 'cl', 'ch', 'dl', 'dh'}
SEGMENTS = {'cs', 'ds', 'es', 'fs', 'gs', 'ss'}
PREFIXES = {0x26, 0x2E, 0x36, 0x3E, 0x64, 0x65, 0x66, 0x67, 0xF2, 0xF3}
JUMPS = re.compile(r'^j[a-z]+$')


def operand_kind(text):
    # A call or jump through a register or memory names its distance first: call near edi.
    text = re.sub(r'^(near|short)\s+', '', text.strip().lower())
    if '[' in text:
        return 'm'
    if text.startswith('st'):
        return 'st'
    if text in REGISTERS:
        return 'r'
    if text in SEGMENTS:
        return 'sreg'
    if text.startswith('cr'):
        return 'cr'
    if ':' in text:
        return 'far'
    return 'i'


X87_BASES = {'fld', 'fst', 'fstp', 'fild', 'fist', 'fistp', 'fadd', 'fsub', 'fsubr', 'fmul',
             'fdiv', 'fdivr', 'fcom', 'fcomp', 'fiadd', 'fisub', 'fisubr', 'fimul', 'fidiv',
             'fidivr', 'ficom', 'ficomp'}
# The register forms of DEh by their reg field: the disassembler names some of them wrongly.
POPPING = {0: 'faddp', 1: 'fmulp', 2: 'fcomp', 3: 'fcompp', 4: 'fsubrp', 5: 'fsubp', 6: 'fdivrp',
           7: 'fdivp'}


def x87_form(mnemonic, form, opcode, modrm):
    """The x87 instruction's name and operand kind from its opcode: the disassembler leaves the
    memory operand's size out, or puts it in the name."""
    if modrm >= 0xC0:
        if opcode == 0xDF and modrm == 0xE0:
            return 'fnstsw', 'r'
        if opcode == 0xDE:
            return POPPING[(modrm >> 3) & 7], 'st'
        return mnemonic, ('st' if form else '')
    if 'm' not in form.split(','):
        return mnemonic, form
    if mnemonic not in X87_BASES and mnemonic[:-1] in X87_BASES:
        mnemonic = mnemonic[:-1]
    if mnemonic in ('fldcw', 'fnstcw', 'fstcw', 'fnstsw', 'fstsw'):
        return mnemonic, form
    return mnemonic, x87_size(opcode, modrm)


def x87_size(opcode, modrm):
    """The memory operand's size, which the disassembler leaves out, from the opcode."""
    if opcode in (0xD8, 0xD9, 0xDA, 0xDB):
        return 'm32'
    if opcode in (0xDC, 0xDD):
        return 'm64'
    if opcode == 0xDE:
        return 'm16'
    return 'm64' if (modrm >> 3) & 7 in (5, 7) else 'm16'


def parse(line):
    """(cs, eip, mnemonic, form, target, size, ecx) of one log line, or None."""
    at = line.find(' EAX:')
    if at < 0 or len(line) < 20:
        return None
    head = line[:at]
    m = BYTES.search(head)
    if not m:
        return None
    code = [int(b, 16) for b in m.group(1).split()]
    size = len(code)
    while len(code) > 1 and code[0] in PREFIXES:
        code = code[1:]
    text = ANALYSIS.sub('', head[:m.start()]).strip()
    address, _, text = text.partition(' ')
    cs, _, eip = address.partition(':')
    text = text.strip()
    words = text.split(None, 1)
    if not words:
        return None
    mnemonic = words[0]
    rest = words[1] if len(words) > 1 else ''
    if mnemonic in ('repe', 'repne', 'rep'):
        inner = rest.split(None, 1)
        mnemonic = 'rep ' + inner[0]
        rest = inner[1] if len(inner) > 1 else ''
    target = None
    if JUMPS.match(mnemonic) or mnemonic in ('loop', 'call', 'jmp'):
        t = [w for w in rest.split() if w not in ('short', 'near')]
        if t and re.fullmatch(r'[0-9A-F]+', t[0]):
            target = int(t[0], 16)
    if target is not None:
        form = ''
    else:
        form = ','.join(operand_kind(o) for o in rest.split(',')) if rest else ''
    if mnemonic.startswith('f') and len(code) > 1 and 0xD8 <= code[0] <= 0xDF:
        mnemonic, form = x87_form(mnemonic, form, code[0], code[1])
    ecx = int(line[line.find('ECX:') + 4:][:8], 16)
    eax = int(line[at + 5:at + 13], 16)
    return cs, int(eip, 16), mnemonic, form, target, size, ecx, eax


class Frame:
    def __init__(self):
        self.parts = collections.defaultdict(collections.Counter)
        self.pending = []  # the instructions since the last status-port read, in order
        self.port_reads = 0


def count(path, by_address=None):
    frames = []
    frame = None
    stub = None
    previous = None  # the previous instruction, waiting for the next to tell its outcome

    def settle(p, nxt):
        """Puts the instruction p, now that the next one (nxt) is known, in its frame."""
        cs, eip, mnemonic, form, target, size, ecx, eax = p
        key = mnemonic + (' ' + form if form else '')
        reps = 0
        if mnemonic.startswith('rep '):
            wide = cs == '0008'
            mask = 0xFFFFFFFF if wide else 0xFFFF
            reps = ((ecx & mask) - (nxt[6] & mask)) & mask if nxt else ecx & mask
            if nxt is not None and nxt[0] == cs and nxt[1] == eip:
                # Taken up again after DOSBox's time slice ran out: one instruction still.
                if frame is not None:
                    part = 'program' if cs == '0008' else 'switch'
                    frame.parts[part][key + ' reps'] += reps
                return
        elif target is not None and mnemonic not in ('call', 'jmp'):
            taken = nxt is not None and nxt[1] == target
            key = mnemonic + (' taken' if taken else ' not taken')
        if cs == '0008':
            part = 'program'
        elif cs == 'F000':
            part = 'dos'
        else:
            part = 'switch'
        if frame is None:
            return
        if by_address is not None and part == 'program':
            by_address[eip] += 1 + reps
        if part == 'program' and mnemonic == 'in':
            if by_address is not None:
                by_address[('in', eip)] = 1
            # The status port: the instructions since the last read were one more pass of
            # the retrace wait (the first read of a frame begins it).
            if frame.port_reads:
                for k, r in frame.pending:
                    frame.parts['waiting'][k] += 1
                    if r:
                        frame.parts['waiting'][k + ' reps'] += r
            else:
                for k, r in frame.pending:
                    frame.parts['program'][k] += 1
                    if r:
                        frame.parts['program'][k + ' reps'] += r
            frame.pending = []
            frame.port_reads += 1
            frame.pending.append((key, reps))
            return
        if part == 'program' and frame.port_reads:
            frame.pending.append((key, reps))
            return
        frame.parts[part][key] += 1
        if reps:
            frame.parts[part][key + ' reps'] += reps

    def close(f):
        for k, r in f.pending:
            f.parts['program'][k] += 1
            if r:
                f.parts['program'][k + ' reps'] += r
        f.pending = []

    with open(path, 'rb') as log:
        for raw in log:
            p = parse(raw.decode('latin-1'))
            if p is None:
                continue
            cs, eip, mnemonic, form, target, size, ecx, eax = p
            poll = mnemonic == 'int' and form == 'i' and (eax >> 8) & 0xFF == 0x0B and \
                cs not in ('0008', 'F000') and (stub is None or cs == stub)
            if previous is not None:
                settle(previous, p)
            if poll:
                stub = cs
                if frame is not None:
                    close(frame)
                    frames.append(frame)
                frame = Frame()
            previous = p
    # The last pass has no poll after it (the frame count ended the run): left out.
    return [{part: dict(c) for part, c in f.parts.items()} for f in frames]


# ---- clocks ----
# Clocks of each counted form on a 386DX and on a 486DX, as the processors' programmer's
# reference manuals give them: 32-bit protected mode, no wait states, operands in the cache on
# the 486; where a manual gives a range, its middle. A jump taken counts one component of the
# next instruction on the 386 (the manual's 7+m). (386, 486)
INTEGER = {
    'mov r,r': (2, 1), 'mov r,m': (4, 1), 'mov m,r': (2, 1), 'mov r,i': (2, 1),
    'mov m,i': (2, 1), 'movzx r,r': (3, 3), 'movzx r,m': (6, 3), 'movsx r,r': (3, 3),
    'movsx r,m': (6, 3), 'lea r,m': (2, 1), 'xchg r,r': (3, 3),
    'add r,r': (2, 1), 'add r,m': (6, 2), 'add m,r': (7, 3), 'add r,i': (2, 1), 'add m,i': (7, 3),
    'sub r,r': (2, 1), 'sub r,m': (6, 2), 'sub m,r': (7, 3), 'sub r,i': (2, 1), 'sub m,i': (7, 3),
    'and r,r': (2, 1), 'and r,m': (6, 2), 'and m,r': (7, 3), 'and r,i': (2, 1), 'and m,i': (7, 3),
    'or r,r': (2, 1), 'or r,m': (6, 2), 'or m,r': (7, 3), 'or r,i': (2, 1), 'or m,i': (7, 3),
    'xor r,r': (2, 1), 'xor r,m': (6, 2), 'xor m,r': (7, 3), 'xor r,i': (2, 1), 'xor m,i': (7, 3),
    'adc r,r': (2, 1), 'adc r,i': (2, 1), 'adc r,m': (6, 2), 'adc m,i': (7, 3),
    'sbb r,r': (2, 1), 'sbb r,i': (2, 1), 'sbb r,m': (6, 2),
    'cmp r,r': (2, 1), 'cmp r,m': (6, 2), 'cmp m,r': (5, 2), 'cmp r,i': (2, 1), 'cmp m,i': (5, 2),
    'test r,r': (2, 1), 'test r,i': (2, 1), 'test m,r': (5, 2), 'test m,i': (5, 2),
    'inc r': (2, 1), 'inc m': (6, 3), 'dec r': (2, 1), 'dec m': (6, 3),
    'neg r': (2, 1), 'not r': (2, 1),
    'shl r,i': (3, 2), 'shr r,i': (3, 2), 'sar r,i': (3, 2), 'rol r,i': (3, 2), 'ror r,i': (3, 2),
    'shl r,r': (3, 3), 'shr r,r': (3, 3), 'sar r,r': (3, 3), 'shl m,i': (7, 4), 'sar m,i': (7, 4),
    'shld r,r,i': (3, 2), 'shrd r,r,i': (3, 2),
    'imul r,r,i': (24, 20), 'imul r,m,i': (27, 20), 'imul r,r': (24, 28), 'imul r,m': (27, 28),
    'imul r': (24, 28), 'mul r': (24, 28), 'idiv r': (43, 43), 'div r': (38, 40),
    'cdq': (2, 3), 'cwd': (2, 3), 'cwde': (3, 3), 'cbw': (3, 3), 'sahf': (3, 2),
    'stosb': (4, 5), 'stosw': (4, 5), 'stosd': (4, 5), 'movsb': (7, 7), 'movsd': (7, 7),
    'cld': (2, 2), 'nop': (3, 1), 'setcc r': (4, 4), 'setcc m': (5, 3), 'leave': (4, 5),
    'push r': (2, 1), 'push i': (2, 1), 'push m': (5, 4), 'pop r': (4, 1), 'pop m': (5, 6),
    'pushad': (18, 11), 'popad': (24, 9), 'pushf': (4, 4), 'popf': (5, 9),
    'call': (8, 3), 'call r': (8, 5), 'call m': (11, 5), 'ret': (11, 5), 'ret i': (11, 5),
    'jmp': (8, 3), 'jmp r': (8, 5), 'jmp m': (11, 5), 'jcc taken': (8, 3),
    'jcc not taken': (3, 1),
    # The switches: segment loads, control and table registers, far jumps, the interrupt.
    'mov sreg,r': (18, 9), 'mov sreg,m': (19, 9), 'mov r,sreg': (2, 3), 'mov m,sreg': (2, 3),
    'push sreg': (2, 3), 'pop sreg': (21, 9), 'mov cr,r': (10, 17), 'mov r,cr': (6, 4),
    'lgdt m': (11, 11), 'lidt m': (11, 11), 'cli': (3, 5), 'sti': (3, 5), 'jmp far': (27, 18),
    'int i': (37, 26), 'iret': (22, 15),
}
# The x87 forms: 387 and 486 clocks.
X87 = {
    'fld m32': (20, 3), 'fld m64': (25, 3), 'fld st': (14, 4), 'fld1': (24, 4), 'fldz': (20, 4),
    'fst m32': (44, 7), 'fst m64': (45, 8), 'fstp m32': (44, 7), 'fstp m64': (45, 8),
    'fst st': (11, 3), 'fstp st': (12, 3), 'fxch st': (18, 4),
    'fild m16': (63, 15), 'fild m32': (48, 11), 'fild m64': (61, 14),
    'fist m16': (88, 31), 'fist m32': (86, 31), 'fistp m16': (88, 31), 'fistp m32': (86, 31),
    'fistp m64': (88, 31),
    'fadd st': (28, 14), 'faddp st': (27, 14), 'fadd m32': (28, 14), 'fadd m64': (33, 14),
    'fsub st': (31, 14), 'fsubp st': (30, 14), 'fsub m32': (28, 14), 'fsub m64': (32, 14),
    'fsubr st': (31, 14), 'fsubrp st': (30, 14), 'fsubr m32': (28, 14), 'fsubr m64': (32, 14),
    'fmul st': (43, 16), 'fmulp st': (43, 16), 'fmul m32': (31, 11), 'fmul m64': (44, 14),
    'fdiv st': (89, 73), 'fdivp st': (89, 73), 'fdiv m32': (89, 73), 'fdiv m64': (94, 73),
    'fdivr st': (89, 73), 'fdivrp st': (89, 73), 'fdivr m32': (89, 73), 'fdivr m64': (94, 73),
    'fcom st': (24, 4), 'fcomp st': (26, 4), 'fucom st': (24, 4), 'fucomp st': (26, 4),
    'fucompp': (26, 5), 'fcom m32': (26, 4), 'fcom m64': (31, 4), 'fcomp m32': (26, 4),
    'fcomp m64': (31, 4), 'ftst': (28, 4), 'fchs': (24, 6), 'fabs': (22, 3),
    'fiadd m16': (78, 27), 'fiadd m32': (64, 25), 'fisub m16': (78, 27), 'fisub m32': (64, 25),
    'fisubr m16': (78, 27), 'fisubr m32': (64, 25), 'fimul m16': (87, 25), 'fimul m32': (67, 23),
    'fidiv m16': (138, 87), 'fidiv m32': (123, 85), 'ficom m16': (73, 18), 'ficom m32': (59, 16),
    'fnstsw r': (13, 3), 'fstsw r': (13, 3), 'fnstcw m': (15, 3), 'fstcw m': (15, 3),
    'fldcw m': (19, 4), 'fwait': (6, 3),
}
# Repeated string instructions: (base, per repetition) on the 386 and on the 486.
STRINGS = {
    'rep stosd': ((5, 5), (7, 4)), 'rep stosb': ((5, 5), (7, 4)), 'rep stosw': ((5, 5), (7, 4)),
    'rep movsd': ((7, 4), (12, 3)), 'rep movsb': ((7, 4), (12, 3)), 'rep movsw': ((7, 4), (12, 3)),
}
# The status port, read from protected mode with the privilege to do so.
PORT = (7, 8)
# The machines of the estimate: name, clock (MHz), timings (0: 386 and 387, 1: 486).
MACHINES = [('386DX-33 with a 387', 33.0, 0), ('486DX-33', 33.0, 1), ('486DX2-66', 66.0, 1)]
# Write bandwidth into video memory (MB/s) for the present: a 16-bit ISA card on the usual
# 8 MHz bus, typical and at the fastest such cards reach, and a local-bus card.
BUSES = [('ISA VGA, typical (2.5 MB/s)', 2.5), ('ISA VGA, fastest (5 MB/s)', 5.0),
         ('local-bus VGA (20 MB/s)', 20.0)]
REFRESH_MS = 1000.0 / 70.086
FRAME_BYTES = 64000


def canonical(key):
    """The timing tables' name for a counted form."""
    mnemonic, _, form = key.partition(' ')
    if key.endswith(' taken'):
        return key if mnemonic == 'loop' else 'jcc ' + key.split(' ', 1)[1]
    if mnemonic.startswith('set'):
        return 'setcc ' + form
    if mnemonic == 'in':
        return 'in'
    if mnemonic.startswith('f'):
        form = ','.join(dict.fromkeys(form.split(','))) if form else ''
        if form == 'st':
            return mnemonic + ' st'
        return mnemonic + (' ' + form if form else '')
    if form == 'far' or (mnemonic == 'jmp' and form == 'i'):
        return mnemonic + ' far'
    if mnemonic == 'mov' and form in ('i,r', 'cr,r'):
        return 'mov cr,r'
    return key


def kind(key):
    """The kind of an instruction: string, x87, port, integer."""
    if key.startswith('rep ') or key.split(' ')[0] in ('stosb', 'stosw', 'stosd', 'movsb', 'movsd'):
        return 'string'
    c = canonical(key)
    if c == 'in':
        return 'port'
    if c.startswith('f'):
        return 'x87'
    return 'integer'


def instructions(counts):
    return {k: n for k, n in counts.items() if not k.endswith(' reps')}


def clocks(counts, which, present=None):
    """Clocks of one part's counts on machine which (0: 386 with 387, 1: 486), and the forms
    without a timing. present: the repetitions of the present's copy, left out (its time is
    the bus's)."""
    total = 0.0
    unknown = collections.Counter()
    for key, n in instructions(counts).items():
        if key.startswith('rep '):
            base, per = STRINGS[key][which]
            reps = counts.get(key + ' reps', 0)
            if present and key == 'rep movsd':
                reps -= present
            total += base * n + per * reps
            continue
        c = canonical(key)
        if c == 'in':
            total += PORT[which] * n
        elif c in X87:
            total += X87[c][which] * n
        elif c in INTEGER:
            total += INTEGER[c][which] * n
        else:
            unknown[c] += n
    return total, unknown


def dosbox_cycles(frame):
    """What DOSBox charges for a frame's work: an instruction or a repetition a cycle."""
    return sum(n for part, c in frame.items() if part != 'waiting' for n in c.values())


def summary(frame):
    """A frame's counts by kind."""
    s = collections.Counter()
    for part in ('program', 'switch'):
        c = frame.get(part, {})
        for key, n in instructions(c).items():
            k = kind(key)
            s[k] += n
            if k == 'string':
                s[key] += n
                s[key + ' reps'] += c.get(key + ' reps', 0)
            # DOSBox's disassembler names fnstcw fstcw.
            if k == 'x87' and canonical(key).startswith(('fist', 'fldcw', 'fnstcw', 'fstcw')):
                s['conversions'] += n if canonical(key).startswith('fist') else 0
                s['control word'] += n if not canonical(key).startswith('fist') else 0
        if part == 'switch':
            s['switch instructions'] += sum(instructions(c).values())
            s['mode switches'] += sum(n for key, n in c.items() if canonical(key) == 'mov cr,r')
    s['dos'] = sum(instructions(frame.get('dos', {})).values())
    s['waiting polls'] = sum(n for key, n in frame.get('waiting', {}).items()
                             if canonical(key) == 'in')
    return s


def table(paths):
    programs = []
    for path in paths:
        name = path.rsplit('/', 1)[-1].split('.')[0]
        frames = json.load(open(path))
        if not frames:
            raise SystemExit('dos_count.py: %s has no frame' % path)
        programs.append((name, frames))
    out = []
    out.append('| one frame, over a turn (mean / most) | ' +
               ' | '.join(n for n, _ in programs) + ' |')
    out.append('| --- |' + ' --- |' * len(programs))
    rows = [
        ('DOSBox cycles (instructions and repetitions)', lambda f: dosbox_cycles(f)),
        ('string instructions', lambda f: summary(f)['string']),
        ('string repetitions', lambda f: sum(v for k, v in summary(f).items()
                                             if k.endswith(' reps'))),
        ('x87 instructions', lambda f: summary(f)['x87']),
        ('of which conversions to integer (fistp)', lambda f: summary(f)['conversions']),
        ('and control-word saves and loads', lambda f: summary(f)['control word']),
        ('integer instructions', lambda f: summary(f)['integer']),
        ('port reads (the retrace wait\'s first)', lambda f: summary(f)['port']),
        ('mode switches (to real mode and back)', lambda f: summary(f)['mode switches']),
        ('their instructions', lambda f: summary(f)['switch instructions']),
        ('DOS\'s (DOSBox\'s own) instructions for the poll', lambda f: summary(f)['dos']),
    ]
    for label, get in rows:
        cells = []
        for _, frames in programs:
            values = [get(f) for f in frames]
            mean = sum(values) / len(values)
            cells.append('%s / %s' % (group(mean), group(max(values))))
        out.append('| %s | %s |' % (label, ' | '.join(cells)))
    # The string instructions one by one, from the worst frame.
    out.append('')
    out.append('| string instructions of the frame with the most DOSBox cycles | ' +
               ' | '.join(n for n, _ in programs) + ' |')
    out.append('| --- |' + ' --- |' * len(programs))
    names = sorted({k for _, frames in programs for f in frames for k in summary(f)
                    if kind(k) == 'string' and not k.endswith(' reps')})
    for k in names:
        cells = []
        for _, frames in programs:
            f = max(frames, key=dosbox_cycles)
            s = summary(f)
            cells.append('%s, %s repetitions' % (group(s[k]), group(s[k + ' reps']))
                         if k.startswith('rep ') else group(s[k]))
        out.append('| `%s` | %s |' % (k, ' | '.join(cells)))
    # Where the clocks go, in the frame with the most DOSBox cycles.
    out.append('')
    out.append('| clocks of that frame, 386 and 387 / 486 (the present\'s copy left to the bus) | ' +
               ' | '.join(n for n, _ in programs) + ' |')
    out.append('| --- |' + ' --- |' * len(programs))
    for label, kinds in (('integer', ('integer',)), ('x87', ('x87',)),
                         ('string (the clear and the spans)', ('string',)),
                         ('port read and mode switches', ('port', 'switch'))):
        cells = []
        for _, frames in programs:
            f = max(frames, key=dosbox_cycles)
            pair = []
            for which in (0, 1):
                total = 0.0
                for part in ('program', 'switch'):
                    c = f.get(part, {})
                    chosen = {}
                    for key, n in c.items():
                        base = key[:-5] if key.endswith(' reps') else key
                        k = 'switch' if part == 'switch' else kind(base)
                        if k in kinds:
                            chosen[key] = n
                    present = FRAME_BYTES // 4 if part == 'program' else None
                    total += clocks(chosen, which, present)[0]
                pair.append(total)
            cells.append('%s / %s' % (group(pair[0]), group(pair[1])))
        out.append('| %s | %s |' % (label, ' | '.join(cells)))
    # The estimate, on each program's frame with the most clocks: the work at the manuals'
    # clocks, and the present at the card's write bandwidth.
    out.append('')
    out.append('| estimate (worst frame of the turn) | ' + ' | '.join(n for n, _ in programs) +
               ' |')
    out.append('| --- |' + ' --- |' * len(programs))
    unknown = collections.Counter()
    for machine, mhz, which in MACHINES:
        cells = []
        for _, frames in programs:
            worst = 0.0
            for f in frames:
                c = 0.0
                for part in ('program', 'switch'):
                    present = FRAME_BYTES // 4 if part == 'program' else None
                    t, u = clocks(f.get(part, {}), which, present)
                    c += t
                    unknown.update(u)
                worst = max(worst, c)
            ms = worst / (mhz * 1000.0)
            held = [b for b, mb in BUSES if ms + FRAME_BYTES / (mb * 1000.0) <= REFRESH_MS]
            cells.append('%.1f ms + present: %s' % (
                ms, 'holds 70 Hz with %s %s' % ('an' if held[0][0] in 'AEIOUaeiou' else 'a',
                                                held[0].split(' (')[0]) if held
                else 'misses 70 Hz with any card'))
        out.append('| %s | %s |' % (machine, ' | '.join(cells)))
    out.append('')
    out.append('The present, 64,000 bytes at the card\'s write bandwidth: %s; one refresh is '
               '%.2f ms.' % ('; '.join('%s: %.1f ms' % (b.split(' (')[0], FRAME_BYTES /
                                                         (mb * 1000.0)) for b, mb in BUSES),
                             REFRESH_MS))
    if unknown:
        out.append('')
        out.append('Forms without a timing (left out): ' +
                   ', '.join('`%s` (%d)' % (k, n) for k, n in unknown.most_common()))
    print('\n'.join(out))


def group(v):
    return '{:,.0f}'.format(v)


def trace(path, pattern):
    """The log's lines whose instruction matches pattern: what the counter made of them."""
    with open(path, 'rb') as log:
        for raw in log:
            line = raw.decode('latin-1')
            p = parse(line)
            if p and re.search(pattern, p[2] + ' ' + p[3]):
                sys.stderr.write(line[:110].rstrip() + '  ->  %s %s\n' % (p[2], p[3]))


def by_function(by_address, elf, frames):
    """DOSBox cycles (instructions and repetitions) a frame in each function of the ELF image,
    on standard error: where the time goes."""
    import subprocess
    symbols = []
    for line in subprocess.run(['nm', '-C', '-S', '--defined-only', elf], capture_output=True,
                               text=True).stdout.splitlines():
        f = line.split(None, 3)
        if len(f) == 4 and f[2] in 'tTwW':
            symbols.append((int(f[0], 16), int(f[1], 16), f[3]))
    symbols.sort()
    # The image's load address: the one that puts the status port's read on an in instruction.
    dump = subprocess.run(['objdump', '-d', elf], capture_output=True, text=True).stdout
    port = [int(l.split(':')[0], 16) for l in dump.splitlines() if re.search(r'\sin\s', l)]
    reads = [k[1] for k in by_address if isinstance(k, tuple)]
    base = reads[0] - port[0]
    totals = collections.Counter()
    for a, n in by_address.items():
        if isinstance(a, tuple):
            continue
        name = '?'
        for start, size, sym in symbols:
            if start <= a - base < start + max(size, 1):
                name = sym
                break
        totals[name] += n
    for name, n in totals.most_common(40):
        sys.stderr.write('%10.0f  %s\n' % (n / max(frames, 1), name))


def main():
    if len(sys.argv) >= 4 and sys.argv[1] == 'trace':
        trace(sys.argv[2], sys.argv[3])
        return 0
    if len(sys.argv) >= 3 and sys.argv[1] == 'table':
        table(sys.argv[2:])
        return 0
    if len(sys.argv) >= 3 and sys.argv[1] == 'count':
        if len(sys.argv) >= 4:
            by_address = collections.Counter()
            frames = count(sys.argv[2], by_address)
            json.dump(frames, sys.stdout)
            by_function(by_address, sys.argv[3], len(frames))
        else:
            json.dump(count(sys.argv[2]), sys.stdout)
        return 0
    sys.stderr.write(__doc__)
    return 2


if __name__ == '__main__':
    sys.exit(main())
