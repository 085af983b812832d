#!/usr/bin/env python3
"""The DOS build's rewriting of the conversions to integers (platform/dos/control_words.py): what
it makes of clang's conversions, what it refuses, and the rule held in the built programs.

Usage: control_words_test.py [DOS_BUILD]; with DOS_BUILD, the three programs there are checked."""
import os
import subprocess
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', '..', '..', 'platform', 'dos'))
import control_words  # noqa: E402

DOS_BUILD = None

# clang 14's conversion of a double to an int32 as the edge walk compiles it.
CONVERSION = """\
\tfnstcw\t28(%esp)
\tmovzwl\t28(%esp), %eax
\torl\t$3072, %eax                     # imm = 0xC00
\tmovw\t%ax, 42(%esp)
\tfldcw\t42(%esp)
\tfxch\t%st(1)
\tfistl\t84(%esp)
\tfldcw\t28(%esp)
\tmovl\t84(%esp), %eax
"""


def rewritten(text):
    return ''.join(control_words.rewrite(text.splitlines(True)))


class Rewrite(unittest.TestCase):
    def test_a_conversion_loads_the_two_fixed_words_around_the_same_store(self):
        self.assertEqual(rewritten(CONVERSION),
                         '\tfldcw\tcubes_x87_truncating\n'
                         '\tfxch\t%st(1)\n'
                         '\tfistl\t84(%esp)\n'
                         '\tfldcw\tcubes_x87_nearest\n'
                         '\tmovl\t84(%esp), %eax\n')

    def test_integer_instructions_scheduled_inside_stay_in_their_order(self):
        text = ('\tfnstcw\t2(%esp)\n'
                '\tmovzwl\t2(%esp), %edi\n'
                '\tmovl\t8(%esp), %ecx\n'
                '\torl\t$3072, %edi\n'
                '\tmovw\t%di, 6(%esp)\n'
                '\tmovl\t20(%ebp), %edi\n'
                '\tfldcw\t6(%esp)\n'
                '\tfistpll\t40(%esp)\n'
                '\taddl\t$1, %ebx\n'
                '\tfldcw\t2(%esp)\n')
        self.assertEqual(rewritten(text),
                         '\tmovl\t8(%esp), %ecx\n'
                         '\tmovl\t20(%ebp), %edi\n'
                         '\tfldcw\tcubes_x87_truncating\n'
                         '\tfistpll\t40(%esp)\n'
                         '\taddl\t$1, %ebx\n'
                         '\tfldcw\tcubes_x87_nearest\n')

    def test_two_conversions_in_a_row_and_the_rest_of_the_file_untouched(self):
        other = '.LBB0_1:\n\tfadd\t%st(2), %st\n\tjne\t.LBB0_1\n'
        out = rewritten(CONVERSION + other + CONVERSION.replace('28(', '24(') + other)
        self.assertEqual(out.count('cubes_x87_truncating'), 2)
        self.assertEqual(out.count('cubes_x87_nearest'), 2)
        self.assertEqual(out.count(other), 2)
        self.assertNotIn('fnstcw', out)

    def test_what_it_cannot_prove_is_refused(self):
        cases = {
            'arithmetic while truncating': CONVERSION.replace('\tfxch\t%st(1)\n',
                                                              '\tfadd\t%st(1), %st\n'),
            'a float stored while truncating': CONVERSION.replace('\tfxch\t%st(1)\n',
                                                                  '\tfstps\t4(%esp)\n'),
            'the computed word read before it is stored':
                CONVERSION.replace('\tmovw\t%ax, 42(%esp)\n',
                                   '\tmovl\t%eax, 8(%esp)\n\tmovw\t%ax, 42(%esp)\n'),
            'a word of its own': '\tfldcw\tsomewhere\n',
            'an environment loaded': '\tfldenv\t(%esp)\n',
            'the saved word never loaded back': CONVERSION.replace('\tfldcw\t28(%esp)\n', ''),
            'another mask': CONVERSION.replace('$3072', '$1024'),
            'a jump while truncating': CONVERSION.replace('\tfxch\t%st(1)\n',
                                                          '\tjne\t.LBB0_2\n'),
            'a way in while truncating': CONVERSION.replace('\tfxch\t%st(1)\n',
                                                            '.LBB0_2:\n\tfxch\t%st(1)\n'),
            'a way in before the word is loaded': CONVERSION.replace(
                '\tmovw\t%ax, 42(%esp)\n', '.LBB0_2:\n\tmovw\t%ax, 42(%esp)\n'),
        }
        for name, text in cases.items():
            with self.subTest(name):
                with self.assertRaises(control_words.Refused):
                    rewritten(text)


# The edge walk's row after the rewriting: each side's integer stored in the span table through
# a register.
WALK = """\
_ZN5cubes4walkEv:
.LBB0_1:
\tfldcw\tcubes_x87_truncating
\tfxch\t%st(3)
\tfistl\t112(%esp)
\tfldcw\tcubes_x87_nearest
\tmovl\t112(%esp), %ecx
\tmovl\t%ecx, _ZN5cubes8scanlineE(,%edx,8)
\tfadd\t%st(3), %st
\tincl\t%edx
\tcmpl\t%edx, %ebp
\tjne\t.LBB0_1
\tmovl\t$0, %ecx
\tretl
.Lfunc_end0:
"""


def stored(text):
    return ''.join(control_words.store_directly(text.splitlines(True)))


class StoreDirectly(unittest.TestCase):
    def test_the_integer_goes_straight_to_where_the_code_puts_it(self):
        out = stored(WALK)
        self.assertIn('\tfistl\t_ZN5cubes8scanlineE(,%edx,8)\n\tfldcw\tcubes_x87_nearest\n'
                      '\tfadd', out)
        self.assertNotIn('112(%esp)', out)

    def test_it_stays_when_the_register_or_the_slot_may_still_be_read(self):
        cases = {
            'the register read after the loop': WALK.replace('movl\t$0, %ecx', 'addl\t%ecx, %eax'),
            'the register read round the loop': WALK.replace(
                '.LBB0_1:\n', '.LBB0_1:\n\tmovl\t%ecx, 4(%esp)\n'),
            'the register read by a string instruction': WALK.replace(
                '\tincl\t%edx\n', '\trep;stosl\t%eax, %es:(%edi)\n\tincl\t%edx\n'),
            'the register read by a call': WALK.replace('\tincl\t%edx\n',
                                                        '\tcalll\tsomething\n\tincl\t%edx\n'),
            'the slot read again': WALK.replace('movl\t$0, %ecx', 'movl\t112(%esp), %ecx'),
            'the address made from the register': WALK.replace(
                '%ecx, _ZN5cubes8scanlineE(,%edx,8)', '%ecx, _ZN5cubes8scanlineE(,%ecx,8)'),
        }
        for name, text in cases.items():
            with self.subTest(name):
                self.assertEqual(stored(text), text)


def disassembly(body):
    """An objdump -d listing whose lines are the given instructions."""
    return ''.join('    %x:\t90 \t%s\n' % (0x100 + i, line) for i, line in enumerate(body))


WORDS = {control_words.TRUNCATING: 0x4416, control_words.NEAREST: 0x4414}


class Check(unittest.TestCase):
    def test_the_rule_in_an_image(self):
        good = ['fldcw  0x4416', 'fxch   %st(1)', 'fistl  0x70(%esp)', 'mov    %eax,%ebx',
                'fldcw  0x4414', 'fadd   %st(1),%st']
        self.assertEqual(control_words.check(disassembly(good * 3), WORDS), 3)
        bad = {
            'arithmetic while truncating': ['fldcw  0x4416', 'fadd   %st(1),%st',
                                            'fldcw  0x4414'],
            'nearest never loaded back': ['fldcw  0x4416', 'fistl  0x70(%esp)'],
            'another word': ['fldcw  0x4000'],
            'a word saved': ['fnstcw 0x1a(%esp)'],
        }
        for name, body in bad.items():
            with self.subTest(name):
                with self.assertRaises(control_words.Refused):
                    control_words.check(disassembly(body), WORDS)

    def test_the_built_programs_keep_it(self):
        build = DOS_BUILD
        if not build:
            self.skipTest('no DOS build given')
        for program in ('wirecube', 'facecube', 'cullcube'):
            with self.subTest(program):
                out = subprocess.run([sys.executable, control_words.__file__, 'check',
                                      os.path.join(build, program + '.elf')],
                                     capture_output=True, text=True)
                self.assertEqual(out.returncode, 0, out.stderr)
                # The edge walk's, the projection's and the rotation's at least.
                self.assertGreater(int(out.stdout), 4)


if __name__ == '__main__':
    if len(sys.argv) > 1 and not sys.argv[1].startswith('-'):
        DOS_BUILD = sys.argv.pop(1)
    unittest.main()
