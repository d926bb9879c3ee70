// The process entry. The start-up object is wired in here once it exists.
int main()
{
    return 0;
}
