; SQUEEZE KB PROGRAM: runs PROGRAM (its environment inherited) with only about KB kilobytes of
; conventional memory left free for it, holding the rest in a block of its own until PROGRAM
; ends. Errorlevel: the program's, or 255 if it could not be run.
org 0x100
cpu 8086

    cld
    mov sp, stack_top
    mov si, 0x81
    call skip_spaces
    xor bx, bx ; KB, in decimal
.digit:
    lodsb
    sub al, '0'
    cmp al, 9
    ja .digits_done
    mov cl, al
    xor ch, ch
    mov ax, bx
    mov dx, 10
    mul dx
    add ax, cx
    mov bx, ax
    jmp .digit
.digits_done:
    dec si
    mov cl, 6
    shl bx, cl ; in paragraphs
    mov [keep], bx
    call skip_spaces
    mov [program_name], si
.find_end:
    lodsb
    cmp al, ' '
    ja .find_end
    mov byte [si - 1], 0
    mov si, [program_name]
    cmp byte [si], 0
    je cannot_run

    mov bx, (the_end - $$ + 0x100 + 15) / 16
    mov ah, 0x4A
    int 0x21
    jc cannot_run
    ; The largest free block, less what PROGRAM is to have and its copy of the environment.
    mov bx, 0xFFFF
    mov ah, 0x48
    int 0x21
    mov ax, [keep]
    add ax, environment_paragraphs
    sub bx, ax
    jbe .run ; already no more than that free
    mov ah, 0x48
    int 0x21
    jc cannot_run
    mov [held], ax
.run:
    mov [exec_tail + 2], cs
    mov [exec_fcb1 + 2], cs
    mov [exec_fcb2 + 2], cs
    push cs
    pop es
    mov bx, exec_block
    mov dx, [program_name]
    mov ax, 0x4B00
    int 0x21
    mov bx, cs
    mov ds, bx
    mov es, bx
    cli
    mov ss, bx
    mov sp, stack_top
    sti
    mov byte [status], 255
    jc .free
    mov ah, 0x4D
    int 0x21
    mov [status], al
.free:
    mov ax, [held]
    test ax, ax
    jz .out
    mov es, ax
    mov ah, 0x49
    int 0x21
.out:
    mov al, [status]
    mov ah, 0x4C
    int 0x21

cannot_run:
    mov dx, usage
    mov ah, 0x09
    int 0x21
    mov ax, 0x4CFF
    int 0x21

skip_spaces:
    lodsb
    cmp al, ' '
    je skip_spaces
    dec si
    ret

; DOS copies the environment for PROGRAM into a block of its own before loading it.
environment_paragraphs equ 64

usage: db 'SQUEEZE KB PROGRAM: PROGRAM could not be run', 13, 10, '$'
keep: dw 0
held: dw 0
program_name: dw 0
status: db 0
align 2
exec_block:
    dw 0
exec_tail: dw empty_tail, 0
exec_fcb1: dw empty_fcb, 0
exec_fcb2: dw empty_fcb, 0
empty_tail: db 0, 13
empty_fcb: times 16 db 0
align 16
stack: times 256 db 0
stack_top:
the_end:
