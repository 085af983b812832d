; PACE.COM FILE PROGRAM: runs PROGRAM (its environment inherited) and writes to FILE the time of
; each keyboard poll it makes, standard input's status through interrupt 21h (function 0Bh), as
; the frame loop polls once a frame just after its present. The clock is the timer's channel 0,
; set to count down by one (mode 2) over its full 65536 counts, so that the BIOS tick stays at
; its usual rate: a time is the low word of the BIOS tick count and the counts gone in that
; tick, 1193182 a second.
; FILE: the number of times (a word), then each time as two words, counts then tick.
; Errorlevel: the program's, or 255 if it could not be run.
org 0x100
cpu 386

most_times equ 4096

start:
    cld
    mov sp, stack_top
    mov si, 0x81
    call skip_spaces
    mov [file_name], si
    call end_word
    call skip_spaces
    mov [program_name], si
    call end_word
    mov si, [program_name]
    cmp byte [si], 0
    je cannot_run
    ; Only this program's own memory is kept, so that PROGRAM gets the rest.
    mov bx, (the_end - $$ + 0x100 + 15) / 16
    mov ah, 0x4A
    int 0x21
    jc cannot_run

    cli
    mov al, 0x34 ; channel 0, low then high byte, mode 2
    out 0x43, al
    xor al, al
    out 0x40, al
    out 0x40, al
    sti
    mov ax, 0x3521
    int 0x21
    mov [old_21h], bx
    mov [old_21h + 2], es
    mov dx, poll
    mov ax, 0x2521
    int 0x21

    mov [exec_tail + 2], cs
    mov [exec_fcb1 + 2], cs
    mov [exec_fcb2 + 2], cs
    push cs
    pop es
    mov bx, exec_block
    mov dx, [program_name]
    mov ax, 0x4B00
    int 0x21
    ; DOS may leave only CS and IP as they were.
    mov bx, cs
    mov ds, bx
    mov es, bx
    cli
    mov ss, bx
    mov sp, stack_top
    sti
    mov byte [status], 255
    jc .restore
    mov ah, 0x4D
    int 0x21
    mov [status], al
.restore:
    push ds
    lds dx, [old_21h]
    mov ax, 0x2521
    int 0x21
    pop ds
    cli
    mov al, 0x36 ; channel 0 back to its square wave
    out 0x43, al
    xor al, al
    out 0x40, al
    out 0x40, al
    sti

    mov ah, 0x3C
    xor cx, cx
    mov dx, [file_name]
    int 0x21
    jc cannot_run
    mov bx, ax
    mov cx, [count]
    shl cx, 2
    add cx, 2
    mov dx, count
    mov ah, 0x40
    int 0x21
    mov ah, 0x3E
    int 0x21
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
    cmp al, 9
    je skip_spaces
    dec si
    ret

; Ends the word at SI with a zero and leaves SI past it.
end_word:
    lodsb
    cmp al, ' '
    ja end_word
    mov byte [si - 1], 0
    cmp al, 13
    jne .done
    dec si ; the end of the tail: stay on its zero
.done:
    ret

; Interrupt 21h: function 0Bh (is a character waiting on standard input) is timed, then every
; function goes on to DOS.
poll:
    cmp ah, 0x0B
    jne .chain
    push ax
    push bx
    push cx
    push dx
    push ds
    push es
    push cs
    pop ds
    mov bx, [count]
    cmp bx, most_times
    jae .done
    mov ax, 0x40
    mov es, ax
    sti ; a tick waiting is counted before the clock is read
.again:
    mov dx, [es:0x6C]
    xor al, al ; latch channel 0
    out 0x43, al
    in al, 0x40
    mov cl, al
    in al, 0x40
    mov ch, al
    cmp dx, [es:0x6C]
    jne .again
    cli
    neg cx ; the counts gone since the tick
    shl bx, 2
    mov [stamps + bx], cx
    mov [stamps + bx + 2], dx
    inc word [count]
.done:
    pop es
    pop ds
    pop dx
    pop cx
    pop bx
    pop ax
.chain:
    jmp far [cs:old_21h]

usage: db 'PACE FILE PROGRAM: PROGRAM could not be run or FILE not written', 13, 10, '$'

align 2
old_21h: dd 0
file_name: dw 0
program_name: dw 0
status: db 0
align 2
exec_block:
    dw 0 ; the environment: this one's
exec_tail: dw empty_tail, 0
exec_fcb1: dw empty_fcb, 0
exec_fcb2: dw empty_fcb, 0
empty_tail: db 0, 13
empty_fcb: times 16 db 0

align 2
count: dw 0
stamps: times most_times * 4 db 0
align 16
stack: times 512 db 0
stack_top:
the_end:
