#!/usr/bin/env python3
"""The DOS build's compiler launcher: clang compiles each source to assembly, each conversion of
a real to an integer is made to load the program's two fixed x87 control words, and the result is
assembled into the object CMake asked for.

clang's x87 code truncates a real by saving the control word, computing a truncating word from
it, loading that, storing the integer and loading the saved word back: seven instructions around
the one store, at every conversion (about 1,000 a frame for facecube). The program's control word
never changes after the start-up (027Fh: exceptions masked, double precision, rounding to
nearest), so the saved word is always 027Fh and the computed one always 0E7Fh: each conversion
here loads those two, cubes_x87_truncating and cubes_x87_nearest (platform/dos/start.cpp),
around the same store. Nothing else in the program may load a control word; a file that does, or
a conversion in a form this does not know, stops the build. Then, where the code only moves the
integer from the conversion's slot through a register to where it keeps it, the store goes there
directly (store_directly), when that register is set anew before anything reads it.

    control_words.py COMPILER ARGS...     compile as COMPILER ARGS would (the launcher)
    control_words.py rewrite IN.s OUT.s   the rewriting alone
    control_words.py check ELF            the rule held in a linked image (objdump, nm)
"""
import os
import re
import subprocess
import sys

TRUNCATING = 'cubes_x87_truncating'
NEAREST = 'cubes_x87_nearest'

REGISTERS16 = {'%eax': '%ax', '%ebx': '%bx', '%ecx': '%cx', '%edx': '%dx', '%esi': '%si',
               '%edi': '%di', '%ebp': '%bp'}
# The x87 instructions that may come between the truncating word's load and the nearest word's:
# the integer's store, and the exchanges that bring the real to the top of the stack. No
# arithmetic, which would round toward zero; integer instructions the compiler scheduled there
# do not round.
BETWEEN = re.compile(r'^(fistl|fistpl|fists|fistps|fistpll|fxch)$')
CONTROL = re.compile(r'^(fnstcw|fstcw|fldcw|fldenv|fnstenv|fstenv|frstor|fnsave|fsave|fninit|'
                     r'finit)$')


class Refused(Exception):
    pass


def instruction(line):
    """The mnemonic and the operands of a line of assembly, comments left out; None if none."""
    text = line.split('#', 1)[0].strip()
    if not text or text.endswith(':') or text.startswith('.'):
        return None
    # A prefix written before its instruction (rep;stosl) names it.
    if text.startswith('rep'):
        text = text.replace(';', ' ', 1)
    parts = text.split(None, 1)
    operands = [o.strip() for o in parts[1].split(',')] if len(parts) > 1 else []
    # An operand such as 4(%esp,%eax,8) holds commas of its own.
    joined, depth = [], 0
    for o in operands:
        if depth:
            joined[-1] += ',' + o
        else:
            joined.append(o)
        depth += o.count('(') - o.count(')')
    return parts[0], joined


def is_label(line):
    return line.split('#', 1)[0].strip().endswith(':')


def uses(line, register):
    """Whether the line names the 32-bit register or a part of it."""
    text = line.split('#', 1)[0]
    low = register[2:]  # '%ecx' -> 'cx'
    parts = {'%e' + low, '%' + low}
    if low[1] == 'x':
        parts |= {'%' + low[0] + 'l', '%' + low[0] + 'h'}
    return any(re.search(re.escape(p) + r'\b', text) for p in parts)


def is_x87(mnemonic):
    return mnemonic.startswith('f')


def prologue(lines, i):
    """Where the conversion whose word is saved at line i computes and loads its truncating word:
    the lines of the movzwl, orl, movw and fldcw, in order, with only integer instructions
    between them (the compiler may schedule some there); None if the lines are not that."""
    slot = instruction(lines[i])[1][0]
    found, register = [], None
    j = i + 1
    while j < len(lines) and j < i + 16 and len(found) < 4:
        if is_label(lines[j]):
            return None  # a way in from elsewhere
        ins = instruction(lines[j])
        if ins and FLOW.match(ins[0]):
            return None
        if ins:
            step = len(found)
            if step == 0 and ins[0] == 'movzwl' and ins[1][0] == slot:
                register = ins[1][1]
                found.append(j)
            elif step == 1 and ins == ('orl', ['$3072', register]):
                found.append(j)
            elif step == 2 and ins[0] == 'movw' and ins[1][0] == REGISTERS16.get(register):
                computed = ins[1][1]
                found.append(j)
            elif step == 3 and ins == ('fldcw', [computed]):
                found.append(j)
            elif is_x87(ins[0]) or (0 < step < 3 and uses(lines[j], register)):
                return None
        j += 1
    return found if len(found) == 4 else None


def rewrite(lines, name='<input>'):
    """The lines with each conversion's control words made the two fixed ones."""
    out = []
    i = 0
    saved = None  # the slot the conversion in hand saved the word in
    while i < len(lines):
        ins = instruction(lines[i])
        if ins and ins[0] == 'fnstcw' and saved is None:
            found = prologue(lines, i)
            if found:
                for j in range(i + 1, found[3]):
                    if j not in found:
                        out.append(lines[j])
                out.append('\tfldcw\t' + TRUNCATING + '\n')
                saved = ins[1][0]
                i = found[3] + 1
                continue
        if ins and saved is not None:
            if ins == ('fldcw', [saved]):
                out.append('\tfldcw\t' + NEAREST + '\n')
                saved = None
                i += 1
                continue
            if (is_x87(ins[0]) and not BETWEEN.match(ins[0])) or FLOW.match(ins[0]):
                raise Refused('%s: %s comes between a conversion\'s control words' %
                              (name, lines[i].strip()))
        elif saved is not None and is_label(lines[i]):
            raise Refused('%s: a label comes between a conversion\'s control words' % name)
        elif ins and CONTROL.match(ins[0]):
            raise Refused('%s: %s changes the x87 control word in a way this build does not '
                          'know' % (name, lines[i].strip()))
        out.append(lines[i])
        i += 1
    if saved is not None:
        raise Refused('%s: a conversion does not load its control word back' % name)
    return out


WRITES = re.compile(r'^(movl|movzwl|movzbl|movswl|movsbl|leal|popl)$')
FLOW = re.compile(r'^(j[a-z]+|call[lq]?|ret[lq]?|loop[a-z]*)$')
# Instructions that read or write general registers they do not name.
IMPLICIT = re.compile(r'^(rep\w*|stos\w*|movs[bwl]?|lods\w*|scas\w*|cmps[bwl]|cltd|cwtl|cbtw|cwtd|'
                      r'sahf|lahf|xlat\w*|jecxz|jcxz|mul[bwl]?|div[bwl]?|idiv[bwl]?|cpuid|rdtsc|'
                      r'enter\w*|leave\w*|xchg\w*|cmpxchg\w*|pusha\w*|popa\w*|int|into|iret\w*|'
                      r'in[bwl]?|out[bwl]?|ins\w*|outs\w*)$')


def dead_after(lines, j, register, labels=None, seen=None):
    """Whether the register's value is dead from line j on, along every path: the next
    instruction that names it sets it whole from other values. Jumps to the function's own
    labels are followed; a call, a return or any other way out counts as a read."""
    if labels is None:
        labels = {l.split(':', 1)[0].strip(): k for k, l in enumerate(lines)
                  if re.match(r'^\.L\w+:', l)}
        seen = set()
    while j < len(lines):
        if j in seen:
            return True  # round a loop that neither reads nor sets it
        seen.add(j)
        line = lines[j]
        ins = instruction(line)
        j += 1
        if not ins:
            continue
        if IMPLICIT.match(ins[0]) or (ins[0] == 'imull' and len(ins[1]) == 1):
            return False
        if uses(line, register):
            sources = ins[1][:-1] if ins[1] else []
            return (bool(ins[1]) and ins[1][-1] == register and
                    ((WRITES.match(ins[0]) and not any(uses(o, register) for o in sources)) or
                     (ins[0] == 'xorl' and ins[1] == [register, register])))
        if FLOW.match(ins[0]):
            if not ins[0].startswith('j') or len(ins[1]) != 1 or ins[1][0] not in labels:
                return False
            if not dead_after(lines, labels[ins[1][0]], register, labels, seen):
                return False
            if ins[0] == 'jmp':
                return True
    return False


def function_around(lines, i):
    """The lines of the function line i is in: from its label to its end label."""
    start, end = 0, len(lines)
    for j in range(i, -1, -1):
        if re.match(r'^[A-Za-z_$][\w$.]*:', lines[j]):
            start = j
            break
    for j in range(i, len(lines)):
        if lines[j].startswith('.Lfunc_end'):
            end = j
            break
    return start, end


def store_directly(lines):
    """Each conversion's integer stored where the code takes it, when the code only moves it
    there through a register: fistl T, the nearest word, movl T, %R, movl %R, M become fistl M
    and the nearest word, if T is the conversion's alone and %R is set anew before it is read."""
    out = list(lines)
    i = 0
    while i + 3 < len(out):
        a, b, c, d = (instruction(l) for l in out[i:i + 4])
        if (a and a[0] in ('fistl', 'fistpl') and b == ('fldcw', [NEAREST]) and
                c and c[0] == 'movl' and c[1][0] == a[1][0] and c[1][1].startswith('%e') and
                d and d[0] == 'movl' and d[1][0] == c[1][1] and '(' in d[1][1] and
                not uses(d[1][1], c[1][1])):
            slot, register, target = a[1][0], c[1][1], d[1][1]
            start, end = function_around(out, i)
            mentions = sum(1 for l in out[start:end] if slot in l.split('#', 1)[0])
            if mentions == 2 and dead_after(out, i + 4, register):
                out[i:i + 4] = ['\t%s\t%s\n' % (a[0], target), out[i + 1]]
                i += 2
                continue
        i += 1
    return out


def check(disassembly, addresses):
    """The rule in a linked image (its objdump -d, AT&T, and the addresses of the two words):
    every control word loaded is one of the two, the truncating one only for the stores of a
    conversion, and each followed by the nearest one. Gives the count of conversions."""
    count = 0
    truncating = False
    for line in disassembly.splitlines():
        m = re.match(r'^\s+[0-9a-f]+:\s+(?:[0-9a-f]{2} )+\s*(\S+)\s*(.*)$', line)
        if not m:
            continue
        mnemonic, operand = m.group(1), m.group(2).split('#')[0].strip()
        if mnemonic == 'fldcw':
            target = re.fullmatch(r'(?:%ds:)?(0x[0-9a-f]+)', operand)
            where = int(target.group(1), 16) if target else None
            if where == addresses.get(TRUNCATING) and not truncating:
                truncating = True
                count += 1
            elif where == addresses.get(NEAREST) and truncating:
                truncating = False
            else:
                raise Refused('fldcw %s: not one of the program\'s two control words, in turn'
                              % operand)
        elif CONTROL.match(mnemonic):
            raise Refused('%s %s: the control word changed in another way' % (mnemonic, operand))
        elif truncating and is_x87(mnemonic) and not BETWEEN.match(mnemonic):
            raise Refused('%s %s: comes between a conversion\'s control words' %
                          (mnemonic, operand))
    if truncating:
        raise Refused('the last conversion does not load the nearest word back')
    return count


def compile_through_assembly(argv):
    """Runs the compile argv names, through assembly rewritten; other calls as they are."""
    if '-c' not in argv or '-o' not in argv or '-S' in argv or '-E' in argv:
        return subprocess.call(argv)
    out = argv[argv.index('-o') + 1]
    assembly = out + '.s'
    to_assembly = list(argv)
    to_assembly[to_assembly.index('-c')] = '-S'
    to_assembly[to_assembly.index('-o') + 1] = assembly
    status = subprocess.call(to_assembly)
    if status:
        return status
    try:
        with open(assembly) as f:
            lines = f.readlines()
        with open(assembly, 'w') as f:
            f.writelines(store_directly(rewrite(lines, argv[-1])))
        target = [a for a in argv[1:] if a.startswith(('--target=', '-march='))]
        return subprocess.call([argv[0]] + target + ['-c', '-x', 'assembler', assembly,
                                                     '-o', out])
    except Refused as e:
        sys.stderr.write('control_words.py: %s\n' % e)
        return 1
    finally:
        if os.path.exists(assembly):
            os.remove(assembly)


def main():
    if len(sys.argv) == 4 and sys.argv[1] == 'rewrite':
        with open(sys.argv[2]) as f:
            lines = f.readlines()
        try:
            result = store_directly(rewrite(lines, sys.argv[2]))
        except Refused as e:
            sys.stderr.write('control_words.py: %s\n' % e)
            return 1
        with open(sys.argv[3], 'w') as f:
            f.writelines(result)
        return 0
    if len(sys.argv) == 3 and sys.argv[1] == 'check':
        elf = sys.argv[2]
        text = subprocess.run(['objdump', '-d', elf], capture_output=True, text=True,
                              check=True).stdout
        addresses = {}
        for line in subprocess.run(['nm', elf], capture_output=True, text=True,
                                   check=True).stdout.splitlines():
            f = line.split()
            if len(f) == 3 and f[2] in (TRUNCATING, NEAREST):
                addresses[f[2]] = int(f[0], 16)
        try:
            print(check(text, addresses))
        except Refused as e:
            sys.stderr.write('control_words.py: %s\n' % e)
            return 1
        return 0
    if len(sys.argv) < 3:
        sys.stderr.write(__doc__)
        return 2
    return compile_through_assembly(sys.argv[1:])


if __name__ == '__main__':
    sys.exit(main())
