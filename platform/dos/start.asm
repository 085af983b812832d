; The DOS start-up: an MZ executable whose 16-bit entry checks the PC, takes its memory from
; DOS, and runs the 32-bit program image in flat protected mode (segments based at 0, so that
; pointers are linear addresses and video memory is at A0000h). Every BIOS or DOS call goes
; back to real mode through call_real; a processor fault comes back to real mode too, restores
; text mode and says so on one line.
;
; Assembled with nasm -f bin -DIMAGE="path" from the image the linker made. The image starts
; with a header of 32-bit offsets (see link.ld): magic, entry, relocations (start, end),
; zeroed data (start, end), stack top.

cpu 386

%ifndef IMAGE
%error "IMAGE must name the linked 32-bit image"
%endif
%defstr IMAGE_FILE IMAGE

; Selectors of the table below.
CODE32 equ 0x08 ; flat code
DATA32 equ 0x10 ; flat data
CODE16 equ 0x18 ; this file's segment, 16-bit code
DATA16 equ 0x20 ; this file's segment, 16-bit data
STUB32 equ 0x28 ; this file's segment as 32-bit data, reached through fs

; Offsets in the image header.
H_MAGIC equ 0
H_ENTRY equ 4
H_REL_START equ 8
H_REL_END equ 12
H_BSS_START equ 16
H_BSS_END equ 20
H_STACK_TOP equ 24
IMAGE_MAGIC equ 0x53425543 ; "CUBS"
R_386_RELATIVE equ 8

section head start=0 vstart=0
; The 32-byte MZ header: no relocations; the load module is this file past the header.
mz:
    db 'MZ'
    dw (LOAD_SIZE + 32) % 512
    dw (LOAD_SIZE + 32 + 511) / 512
    dw 0                      ; relocations
    dw 2                      ; header size in paragraphs
    dw 0                      ; paragraphs needed beyond the file: taken at run time
    dw 0xFFFF                 ; as many as DOS gives; resized at once
    dw 0                      ; SS
    dw rm_stack_top           ; SP
    dw 0                      ; checksum
    dw entry                  ; IP
    dw 0                      ; CS
    dw 0x1C                   ; relocation table
    dw 0                      ; overlay
    times 32 - ($ - mz) db 0

section stub follows=head vstart=0
load_start:

bits 16

; ---- the bridge that the 32-bit start-up receives (see platform/dos/bridge.h) ----
align 4
bridge:
b_call_real: dd 0 ; linear address of call_real
b_psp: dd 0       ; linear address of the program segment prefix
b_name: dd 0      ; linear address of the program's name
r_ax: dw 0
r_bx: dw 0
r_cx: dw 0
r_dx: dw 0
r_si: dw 0
r_di: dw 0
r_ds: dw 0
r_es: dw 0
r_flags: dw 0
r_int: db 0
b_break: db 0     ; set by Ctrl-C or Ctrl-Break, which DOS reports through interrupt 23h
b_open_handle: dw 0  ; the recording being written, which a fault must not leave half done
b_open_segment: dw 0 ; its name, as DOS takes it in DS:DX
b_open_offset: dw 0
align 4

stub_lin: dd 0   ; linear address of this segment
image_lin: dd 0  ; linear address of the image
saved_esp: dd 0  ; the 32-bit stack while a real-mode call runs
psp_seg: dw 0
fault_vector: db 0
align 4
fault_eip: dd 0

align 8
gdt:
    dq 0
    dw 0xFFFF, 0
    db 0, 0x9A, 0xCF, 0  ; CODE32
    dw 0xFFFF, 0
    db 0, 0x92, 0xCF, 0  ; DATA32
    dw 0xFFFF, 0
    db 0, 0x9A, 0x00, 0  ; CODE16, based here
    dw 0xFFFF, 0
    db 0, 0x92, 0x00, 0  ; DATA16, based here
    dw 0xFFFF, 0
    db 0, 0x92, 0xCF, 0  ; STUB32, based here
gdt_end:

gdtr:
    dw gdt_end - gdt - 1
    dd 0
pm_idtr:
    dw idt_end - idt - 1
    dd 0
rm_idtr:
    dw 0x3FF
    dd 0

; Interrupt gates for the 32 processor exceptions, their offsets filled in at start-up.
align 8
idt:
%assign v 0
%rep 32
    dw 0, CODE32
    db 0, 0x8E
    dw 0
%assign v v + 1
%endrep
idt_end:

name: db 'cubes', 0, 0, 0, 0, 0
fpu_word: dw 0
fpu_control: dw 0x027F ; all exceptions masked, double precision, round to nearest (each
                        ; conversion to an integer saves it and loads it back after its store)

msg_386: db ': needs a 386 or later processor', 0
msg_fpu: db ': needs a 387 or later maths coprocessor', 0
msg_vga: db ': needs a VGA (or MCGA) display adapter for its 320x200 256-colour mode', 0
msg_v86: db ': cannot run in virtual-8086 mode; start DOS without a memory manager such as EMM386', 0
msg_memory: db ': not enough conventional memory', 0
msg_image: db ': the program image is damaged', 0
msg_fault: db ': processor fault ', 0
msg_at: db 'h at ', 0
msg_end: db 'h; the program was stopped', 0
crlf: db 13, 10, 0
hex_digits: db '0123456789ABCDEF'

; ---- 16-bit entry: DS = ES = PSP ----
entry:
    mov ax, cs
    mov ds, ax
    mov [psp_seg], es
    call find_name
    call check_386
    jc refuse_386
    smsw ax
    test al, 1
    jnz refuse_v86
    call check_fpu
    jc refuse_fpu
    fldcw [fpu_control]
    call check_vga
    jc refuse_vga
    ; The image and its zeroed data and stack, after this segment; the block is resized to
    ; exactly that, or refused.
    cmp dword [image + H_MAGIC], IMAGE_MAGIC
    jne refuse_image
    mov eax, [image + H_BSS_END]
    add eax, image + 15
    shr eax, 4
    add eax, 16 ; the PSP
    cmp eax, 0xFFFF
    ja refuse_memory
    mov bx, ax
    mov es, [psp_seg]
    mov ah, 0x4A
    int 0x21
    jc refuse_memory
    call hook_breaks
    call prepare_tables
    cli
    lgdt [gdtr]
    lidt [pm_idtr]
    mov eax, cr0
    or al, 1
    mov cr0, eax
    db 0x66, 0xEA
enter_target: dd 0
    dw CODE32
refuse_386:
    mov si, msg_386
    jmp fail
refuse_fpu:
    mov si, msg_fpu
    jmp fail
refuse_v86:
    mov si, msg_v86
    jmp fail
refuse_vga:
    mov si, msg_vga
    jmp fail
refuse_memory:
    mov si, msg_memory
    jmp fail
refuse_image:
    mov si, msg_image
    jmp fail

; One line, "name: message", on standard error, and errorlevel 1.
fail:
    push si
    mov si, name
    call print
    pop si
    call print
    mov si, crlf
    call print
    mov ax, 0x4C01
    int 0x21

; Writes the zero-terminated string at DS:SI to standard error.
print:
    push si
    xor cx, cx
.count:
    cmp byte [si], 0
    je .write
    inc si
    inc cx
    jmp .count
.write:
    pop dx
    mov bx, 2
    mov ah, 0x40
    int 0x21
    ret

; Writes EAX as 8 hexadecimal digits when CX = 8, or AL as 2 when CX = 2.
print_hex:
    sub sp, 8
    mov di, sp
    mov bx, cx
.digit:
    dec bx
    mov edx, eax
    and edx, 15
    mov dl, [hex_digits + edx]
    mov [ss:di + bx], dl
    shr eax, 4
    test bx, bx
    jnz .digit
    mov dx, sp
    push ds
    push ss
    pop ds
    mov bx, 2
    mov ah, 0x40
    int 0x21
    pop ds
    add sp, 8
    ret

; The program's name from the path DOS puts after the environment, lower case, without its
; directory or extension; "cubes" if there is none.
find_name:
    push ds
    pop es
    mov ds, [psp_seg]
    mov ds, [0x2C]
    xor si, si
.scan:
    cmp word [si], 0
    je .end_of_variables
    inc si
    cmp si, 0x7FF0
    jb .scan
    jmp .done
.end_of_variables:
    cmp word [si + 2], 1
    jb .done
    add si, 4
    mov bx, si ; the start of the name, after its last separator
.separator:
    lodsb
    test al, al
    jz .copy
    cmp al, '\'
    je .after
    cmp al, '/'
    je .after
    cmp al, ':'
    jne .separator
.after:
    mov bx, si
    jmp .separator
.copy:
    mov si, bx
    mov di, name
    mov cx, 8
.char:
    lodsb
    test al, al
    jz .terminate
    cmp al, '.'
    je .terminate
    cmp al, 'A'
    jb .store
    cmp al, 'Z'
    ja .store
    add al, 'a' - 'A'
.store:
    stosb
    loop .char
.terminate:
    cmp di, name
    je .done
    mov byte [es:di], 0
.done:
    push es
    pop ds
    ret

; CF set unless the processor is a 386 or later: an 8086 keeps flags bits 12-15 set, a 286 in
; real mode keeps bits 12-14 clear.
check_386:
    pushf
    pop ax
    mov cx, ax
    and ax, 0x0FFF
    push ax
    popf
    pushf
    pop ax
    and ax, 0xF000
    cmp ax, 0xF000
    je .no
    mov ax, cx
    or ax, 0x7000
    push ax
    popf
    pushf
    pop ax
    push cx
    popf
    test ax, 0x7000
    jz .no
    clc
    ret
.no:
    stc
    ret

; CF set unless a maths coprocessor answers.
check_fpu:
    fninit
    mov word [fpu_word], 0x5A5A
    fnstsw [fpu_word]
    cmp byte [fpu_word], 0
    jne .no
    fnstcw [fpu_word]
    mov ax, [fpu_word]
    and ax, 0x103F
    cmp ax, 0x003F
    jne .no
    clc
    ret
.no:
    stc
    ret

; CF set unless the display adapter is a VGA or an MCGA, the two that have mode 13h: the BIOS
; of an EGA, a CGA, a Hercules or a Tandy knows no display combination code (function 1Ah) and
; leaves AL as it was.
check_vga:
    mov ax, 0x1A00
    int 0x10
    cmp al, 0x1A
    jne .no
    cmp bl, 0x07 ; VGA, monochrome monitor
    je .yes
    cmp bl, 0x08 ; VGA, colour monitor
    je .yes
    cmp bl, 0x0B ; MCGA, monochrome monitor
    je .yes
    cmp bl, 0x0C ; MCGA, colour monitor
    je .yes
.no:
    stc
    ret
.yes:
    clc
    ret

; Ctrl-C and Ctrl-Break are keystrokes for the program, and a disk error fails the call that
; met it; DOS puts both vectors back when the program ends. DOS takes the Ctrl-C out of the
; keyboard buffer before it calls interrupt 23h, so the handler notes it where the keyboard poll
; looks, and returns with iret: DOS then carries on with the call it was in, instead of ending
; the program half-way between protected and real mode with the screen in mode 13h.
hook_breaks:
    mov dx, note_break
    mov ax, 0x2523
    int 0x21
    mov dx, fail_critical
    mov ax, 0x2524
    int 0x21
    ret
note_break:
    mov byte [cs:b_break], 1
    iret
fail_critical:
    mov al, 3
    iret

; Linear addresses into the descriptors, the table registers, the gates and the far jumps.
prepare_tables:
    xor eax, eax
    mov ax, cs
    shl eax, 4
    mov [stub_lin], eax
    mov ebx, eax
    add ebx, image
    mov [image_lin], ebx
    mov di, gdt + CODE16
    call set_base
    mov di, gdt + DATA16
    call set_base
    mov di, gdt + STUB32
    call set_base
    mov ebx, eax
    add ebx, gdt
    mov [gdtr + 2], ebx
    mov ebx, eax
    add ebx, idt
    mov [pm_idtr + 2], ebx
    mov ebx, eax
    add ebx, call_real
    mov [b_call_real], ebx
    mov ebx, eax
    add ebx, name
    mov [b_name], ebx
    xor ebx, ebx
    mov bx, [psp_seg]
    shl ebx, 4
    mov [b_psp], ebx
    mov ebx, eax
    add ebx, pm_entry
    mov [enter_target], ebx
    mov ebx, eax
    add ebx, back_in_pm
    mov [back_target], ebx
    mov ax, cs
    mov [rm_segment], ax
    mov [fault_segment], ax
    mov eax, [stub_lin]
    add eax, faults
    mov di, idt
    mov cx, 32
.gate:
    mov [di], ax
    ror eax, 16
    mov [di + 6], ax
    ror eax, 16
    add eax, FAULT_STRIDE
    add di, 8
    loop .gate
    ret

; The base EAX into the descriptor at DS:DI.
set_base:
    mov [di + 2], ax
    ror eax, 16
    mov [di + 4], al
    mov [di + 7], ah
    ror eax, 16
    ret

; ---- real-mode side of a call: the registers of the bridge in, the interrupt, and out ----
rm_call:
    mov ax, cs
    mov ds, ax
    mov ss, ax
    mov sp, rm_stack_top
    lidt [rm_idtr]
    mov al, [r_int]
    mov [.number], al
    jmp short .flush ; the changed instruction is fetched afresh
.flush:
    mov bx, [r_bx]
    mov cx, [r_cx]
    mov dx, [r_dx]
    mov si, [r_si]
    mov di, [r_di]
    mov es, [r_es]
    mov ax, [r_ax]
    push word [r_ds]
    pop ds
    sti
    db 0xCD
.number:
    db 0
    pushf
    cli
    push ds
    push ax
    mov ax, cs
    mov ds, ax
    pop ax
    mov [r_ax], ax
    mov [r_bx], bx
    mov [r_cx], cx
    mov [r_dx], dx
    mov [r_si], si
    mov [r_di], di
    mov [r_es], es
    pop word [r_ds]
    pop word [r_flags]
    lgdt [gdtr]
    lidt [pm_idtr]
    mov eax, cr0
    or al, 1
    mov cr0, eax
    db 0x66, 0xEA
back_target: dd 0
    dw CODE32

; ---- real-mode side of a fault: text mode, one line, errorlevel 3 ----
rm_fault:
    mov ax, cs
    mov ds, ax
    mov ss, ax
    mov sp, rm_stack_top
    lidt [rm_idtr]
    sti
    mov ax, 0x0003
    int 0x10
    mov si, name
    call print
    mov si, msg_fault
    call print
    mov al, [fault_vector]
    mov cx, 2
    call print_hex
    mov si, msg_at
    call print
    mov eax, [fault_eip]
    mov cx, 8
    call print_hex
    mov si, msg_end
    call print
    mov si, crlf
    call print
    ; What was recorded so far is not a recording: nothing is left rather than half of one.
    mov bx, [b_open_handle]
    test bx, bx
    jz .exit
    mov ah, 0x3E
    int 0x21
    mov dx, [b_open_offset]
    mov ds, [b_open_segment]
    mov ah, 0x41
    int 0x21
.exit:
    mov ax, 0x4C03
    int 0x21

; ---- 16-bit protected mode, on the way down to real mode ----
; Real-mode limits in every segment register, then protection off; the far jump that follows
; loads a real-mode CS.
%macro LEAVE_PM 0
    mov ax, DATA16
    mov ds, ax
    mov es, ax
    mov fs, ax
    mov gs, ax
    mov ss, ax
    mov eax, cr0
    and al, 0xFE
    mov cr0, eax
%endmacro

to_real_call:
    LEAVE_PM
    db 0xEA
    dw rm_call
rm_segment: dw 0

to_real_fault:
    LEAVE_PM
    db 0xEA
    dw rm_fault
fault_segment: dw 0


; ---- 32-bit side ----
bits 32

; Flat segments, and this file's data through fs. Not a call: the stack is not yet the flat one.
%macro LOAD_SELECTORS 0
    mov ax, DATA32
    mov ds, ax
    mov es, ax
    mov gs, ax
    mov ss, ax
    mov ax, STUB32
    mov fs, ax
%endmacro

; The first instructions in protected mode: zeroed data, relocation to where DOS put the
; image, the FPU, then the C++ start-up, which ends through DOS and never returns.
pm_entry:
    LOAD_SELECTORS
    mov ebx, [fs:image_lin]
    mov esp, ebx
    add esp, [ebx + H_STACK_TOP]
    cld
    mov edi, ebx
    add edi, [ebx + H_BSS_START]
    mov ecx, [ebx + H_BSS_END]
    sub ecx, [ebx + H_BSS_START]
    xor eax, eax
    rep stosb
    mov esi, ebx
    add esi, [ebx + H_REL_START]
    mov edx, ebx
    add edx, [ebx + H_REL_END]
.relocate:
    cmp esi, edx
    jae .relocated
    mov edi, [esi]
    add [ebx + edi], ebx
    add esi, 8
    jmp .relocate
.relocated:
    mov eax, [fs:stub_lin]
    add eax, bridge
    push eax
    mov eax, ebx
    add eax, [ebx + H_ENTRY]
    call eax
.stop:
    hlt
    jmp .stop


; void call_real(void): runs the interrupt r_int with the bridge's registers in real mode and
; leaves there the registers it gave back. Every 32-bit register is kept.
call_real:
    pushad
    mov ax, STUB32
    mov fs, ax
    mov [fs:saved_esp], esp
    jmp CODE16:to_real_call
back_in_pm:
    LOAD_SELECTORS
    mov esp, [fs:saved_esp]
    popad
    ret

; One entry per exception, FAULT_STRIDE bytes apart: each leaves the vector on the stack above
; an error code (a zero where the processor pushes none) and the faulting EIP.
faults:
%assign v 0
%rep 32
.e%+v:
%if v == 8 || (v >= 10 && v <= 14) || v == 17
    push byte v
%else
    push byte 0
    push byte v
%endif
    jmp near fault_common
    times 16 - ($ - .e%+v) nop
%assign v v + 1
%endrep
FAULT_STRIDE equ 16

fault_common:
    cli
    mov ax, STUB32
    mov fs, ax
    pop eax
    mov [fs:fault_vector], al
    pop eax
    pop eax
    sub eax, [fs:image_lin]
    mov [fs:fault_eip], eax
    jmp CODE16:to_real_fault

bits 16
align 16
rm_stack:
    times 2048 db 0
rm_stack_top:

align 16
image:
    incbin IMAGE_FILE
load_end:
LOAD_SIZE equ load_end - load_start
