// WIP
int main()
{
    return 0;
}
