/* The least a process can cost: what a headless start-up is measured against. */
int main(void) { return 0; }
